// Numbers written as hexadecimal digits without printf, whose MinGW implementation would add tens
// of kilobytes to the program.
#pragma once

#include <cstdint>

#include "base/TextCodec.h"

namespace setup {

// n as eight lower-case hexadecimal digits ("0badf00d").
inline AnsiString EightHexDigits(std::uint32_t n) {
    AnsiString digits(8, '0');
    for (int i = 7; i >= 0; --i, n >>= 4) digits[i] = "0123456789abcdef"[n & 0xF];
    return digits;
}

}  // namespace setup
