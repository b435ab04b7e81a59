/*
 * Builds tables that give a character's length by its first byte, and walks text with them from
 * the start. Both builders fill in at least 1, so Next moves forward and the walks end.
 */
#include "base/TextCodec.h"

#include <algorithm>

namespace setup {

CharLayout CharLayout::DoubleByte(std::span<const LeadRange> leadRanges) {
    CharLayout layout;
    layout.length_.fill(1);
    for (const auto& [first, last] : leadRanges) {
        // The counter is wider than a byte: with last = 0xFF a byte would wrap to 0 and the loop
        // would not end.
        for (unsigned b = first; b <= last; ++b) layout.length_[b] = 2;
    }
    return layout;
}

CharLayout CharLayout::Utf8() {
    CharLayout layout;
    layout.length_.fill(1);
    std::fill(layout.length_.begin() + 0xC0, layout.length_.begin() + 0xE0, 2);
    std::fill(layout.length_.begin() + 0xE0, layout.length_.begin() + 0xF0, 3);
    std::fill(layout.length_.begin() + 0xF0, layout.length_.begin() + 0xF8, 4);
    return layout;
}

std::size_t CharLayout::Next(const AnsiString& text, std::size_t i) const {
    // A lead byte at index 4 of 5 has length 2 but one byte left, so the result is 5, not 6.
    return i + std::min<std::size_t>(length_[static_cast<std::uint8_t>(text[i])], text.size() - i);
}

std::size_t LastCharStart(const AnsiString& text, const CharLayout& chars) {
    std::size_t last = text.size();
    for (std::size_t i = 0; i < text.size(); i = chars.Next(text, i)) last = i;
    return last;
}

AnsiString AsciiUpperCase(const AnsiString& text, const CharLayout& chars) {
    AnsiString upper = text;
    for (std::size_t i = 0; i < upper.size(); i = chars.Next(upper, i)) upper[i] = AsciiUpperCase(upper[i]);
    return upper;
}

}  // namespace setup
