#include "toolkit/ErrorBox.h"

namespace setup {

std::string ErrorBoxText(const std::string& messageUtf8) {
    if (messageUtf8.empty()) return messageUtf8;
    // The first byte of the last character: step back over UTF-8 continuation bytes. Any lead
    // byte of a multi-byte character is above 0x2E, as in Shift-JIS, so a message ending in a
    // Japanese character gets its "." either way.
    std::size_t last = messageUtf8.size() - 1;
    for (int k = 0; k < 3 && last > 0 && (static_cast<unsigned char>(messageUtf8[last]) & 0xC0) == 0x80; ++k) --last;
    if (static_cast<unsigned char>(messageUtf8[last]) > 0x2E) return messageUtf8 + ".";
    return messageUtf8;
}

std::string ErrorBoxText(const std::string& messageUtf8, const std::string& detailsUtf8) {
    std::string text = ErrorBoxText(messageUtf8);
    if (!detailsUtf8.empty()) text += "\n\n" + detailsUtf8;
    return text;
}

}  // namespace setup
