/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and reports which bytes can start a
 * two-byte character in that code page. UTF-16 is the hub: ANSI to UTF-8 widens with CP_ACP and
 * narrows with CP_UTF8, and the reverse swaps the two.
 */
#include "base/TextCodec.h"

#include <windows.h>

#include <vector>

namespace setup {
namespace {

std::wstring ToWide(UINT codePage, const std::string& bytes) {
    // The API fails on a length of zero, so an empty string is answered here.
    if (bytes.empty()) return {};
    // The first call only measures. With an explicit length, n includes no terminating NUL, and
    // NULs inside the text are converted like other characters.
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
// Characters the ANSI code page lacks are replaced, so a round trip can lose text.
AnsiString Utf8ToAnsi(const std::string& utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

const CharLayout& AnsiCharLayout() {
    // The ANSI code page is fixed for the life of the process.
    static const CharLayout layout = [] {
        CPINFO info{};
        if (!GetCPInfo(CP_ACP, &info)) return CharLayout::DoubleByte({});
        // Up to five ranges, as pairs of first and last byte, ended by a pair of zeros.
        std::vector<CharLayout::LeadRange> ranges;
        // Code page 932 gives 0x81-0x9F and 0xE0-0xFC; a single-byte code page gives no ranges.
        for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
            ranges.push_back({info.LeadByte[i], info.LeadByte[i + 1]});
        }
        return CharLayout::DoubleByte(ranges);
    }();
    return layout;
}

}  // namespace setup
