/*
 * Builds an error text from a UTF-8 pattern and a name converted from ANSI.
 */
#include "base/Exception.h"

namespace setup {

std::string FormatErrorMessage(std::string_view patternUtf8, const AnsiString& ansiArgument) {
    const auto at = patternUtf8.find("%s");
    std::string out(patternUtf8.substr(0, at));
    // substr(0, npos) has already taken the whole pattern.
    if (at == std::string_view::npos) return out;
    out += AnsiToUtf8(ansiArgument);
    out += patternUtf8.substr(at + 2);
    return out;
}

}  // namespace setup
