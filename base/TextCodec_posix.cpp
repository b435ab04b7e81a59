// Native build: the ANSI code page is UTF-8.
#include "base/TextCodec.h"

namespace setup {

std::string AnsiToUtf8(const AnsiString& ansi) { return ansi; }
AnsiString Utf8ToAnsi(const std::string& utf8) { return utf8; }

std::size_t LastCharStart(const AnsiString& text) {
    if (text.empty()) return 0;
    std::size_t i = text.size() - 1;
    // Step back over UTF-8 continuation bytes (10xxxxxx), at most three.
    for (int n = 0; n < 3 && i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++n) --i;
    return i;
}

}  // namespace setup
