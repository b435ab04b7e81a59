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

#include <cstddef>
#include <string>

namespace setup {

using AnsiString = std::string;

std::string AnsiToUtf8(const AnsiString& ansi);
AnsiString Utf8ToAnsi(const std::string& utf8);

// Index of the first byte of the last character of text, by the ANSI code page's lead-byte
// rule; text.size() when text is empty.
std::size_t LastCharStart(const AnsiString& text);

#ifdef _WIN32
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring AnsiToWide(const AnsiString& ansi);
AnsiString WideToAnsi(const std::wstring& wide);
#endif

}  // namespace setup
