#include "base/TextCodec.h"

#include <windows.h>

namespace setup {
namespace {

std::wstring ToWide(UINT codePage, const std::string& bytes) {
    if (bytes.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return wide;
}

std::string FromWide(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(const std::wstring& wide) { return FromWide(CP_UTF8, wide); }
std::wstring AnsiToWide(const AnsiString& ansi) { return ToWide(CP_ACP, ansi); }
AnsiString WideToAnsi(const std::wstring& wide) { return FromWide(CP_ACP, wide); }

std::string AnsiToUtf8(const AnsiString& ansi) { return WideToUtf8(AnsiToWide(ansi)); }
AnsiString Utf8ToAnsi(const std::string& utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

std::size_t LastCharStart(const AnsiString& text) {
    // Walk forward from the start: only a forward walk decides lead bytes reliably, because a
    // trail byte of Shift-JIS can have the value of a lead byte.
    std::size_t i = 0, last = text.size();
    while (i < text.size()) {
        last = i;
        i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return last;
}

}  // namespace setup
