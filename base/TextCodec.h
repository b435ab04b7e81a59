// Byte strings in the system's ANSI code page, and the conversions the program needs.
//
// Paths, registry values and resource names are ANSI byte strings: Shift-JIS (code page 932) on
// the target systems, where the second byte of a double-byte character may be 0x5C, the code of
// "\". The program's own texts are UTF-8 in the sources and are drawn through the wide-character
// API, so they read correctly whatever the ANSI code page is.
//
// On Windows "ANSI" is the process's code page (GetACP). In the native build, which has no such
// thing, the ANSI code page is taken to be UTF-8, so conversions are identities there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace setup {

using AnsiString = std::string;

std::string AnsiToUtf8(const AnsiString& ansi);
AnsiString Utf8ToAnsi(const std::string& utf8);

// How a code page splits bytes into characters: the length of a character by its first byte.
// Portable, so that the rules built on it run natively against any code page's table.
class CharLayout {
public:
    using LeadRange = std::pair<std::uint8_t, std::uint8_t>;  // first and last byte, both included

    // A double-byte code page by its lead-byte ranges, as GetCPInfo gives them: a lead byte
    // starts a two-byte character, every other byte is one.
    static CharLayout DoubleByte(std::span<const LeadRange> leadRanges);
    // UTF-8, the native build's ANSI code page: a first byte tells the length (2, 3 or 4).
    static CharLayout Utf8();

    // Start of the character after the one that starts at i. A lead byte cut off by the end of
    // text is a character of its own.
    std::size_t Next(const AnsiString& text, std::size_t i) const;

private:
    std::array<std::uint8_t, 256> length_{};
};

// Lead bytes of Shift-JIS (code page 932), the ANSI code page of the target systems.
inline constexpr CharLayout::LeadRange kShiftJisLeadBytes[] = {{0x81, 0x9F}, {0xE0, 0xFC}};

// The layout of this process's ANSI code page: GetCPInfo(CP_ACP) on Windows, UTF-8 natively.
const CharLayout& AnsiCharLayout();

// Index of the first byte of the last character of text; text.size() when text is empty. Found
// by a walk from the start: only that decides lead bytes reliably, because a trail byte of
// Shift-JIS can have the value of a lead byte.
std::size_t LastCharStart(const AnsiString& text, const CharLayout& chars = AnsiCharLayout());

// An ASCII letter a-z in upper case; every other byte as it is.
constexpr char AsciiUpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text with its ASCII letters in upper case, read by the lead-byte rule: the second byte of a
// double-byte character keeps its value even where it is the code of a letter (Shift-JIS "ヂ" is
// 0x83 0x61, and 0x83 0x41 would be "ア"). Names that compare as the system compares them without
// regard to case (registry keys, resource names) are folded with it.
AnsiString AsciiUpperCase(const AnsiString& text, const CharLayout& chars = AnsiCharLayout());

#ifdef _WIN32
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring AnsiToWide(const AnsiString& ansi);
AnsiString WideToAnsi(const std::wstring& wide);
#endif

}  // namespace setup
