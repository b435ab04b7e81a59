#include "toolkit/ErrorBox.h"

namespace setup {

std::string ErrorBoxText(const std::string& messageUtf8) {
    // Every byte of a multi-byte UTF-8 character is above 0x7F, so the last byte decides for the
    // last character.
    if (!messageUtf8.empty() && static_cast<unsigned char>(messageUtf8.back()) > 0x2E) return messageUtf8 + ".";
    return messageUtf8;
}

std::string ErrorBoxText(const std::string& messageUtf8, const std::string& detailsUtf8) {
    std::string text = ErrorBoxText(messageUtf8);
    if (!detailsUtf8.empty()) text += "\n\n" + detailsUtf8;
    return text;
}

}  // namespace setup
