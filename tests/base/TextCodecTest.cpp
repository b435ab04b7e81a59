#include "base/TextCodec.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup {
namespace {

#ifdef _WIN32
// Every Windows test relies on the Japanese ANSI code page; a prefix started in another locale
// would make the Shift-JIS cases meaningless, so fail loudly instead.
TEST(CodePage, IsShiftJis) { ASSERT_EQ(GetACP(), 932u); }

TEST(TextCodec, ShiftJisRoundTripsThroughUtf8) {
    const std::string utf8 = "C:\\ゲーム\\ソフト";
    const AnsiString ansi = Utf8ToAnsi(utf8);
    EXPECT_EQ(ansi, "C:\\\x83\x51\x81\x5B\x83\x80\\\x83\x5C\x83\x74\x83\x67");
    EXPECT_EQ(AnsiToUtf8(ansi), utf8);
    EXPECT_EQ(AnsiToWide(ansi), L"C:\\ゲーム\\ソフト");
}
#endif

}  // namespace
}  // namespace setup
