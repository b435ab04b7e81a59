// Native build: the ANSI code page is UTF-8.
#include "base/TextCodec.h"

namespace setup {

std::string AnsiToUtf8(const AnsiString& ansi) { return ansi; }
AnsiString Utf8ToAnsi(const std::string& utf8) { return utf8; }

const CharLayout& AnsiCharLayout() {
    static const CharLayout utf8 = CharLayout::Utf8();
    return utf8;
}

}  // namespace setup
