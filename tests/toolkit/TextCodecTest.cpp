#include "toolkit/TextCodec.h"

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

// "ソ" is 0x83 0x5C in Shift-JIS: its trail byte is the code of "\".
const AnsiString kSo = "\x83\x5C";

TEST(TextCodec, SeparatorTestReadsDoubleByteCharactersWhole) {
    struct Case { AnsiString text; bool endsWithSeparator; };
    const Case cases[] = {
        {"", false},
        {"\\", true},
        {"C:\\Games", false},
        {"C:\\Games\\", true},
        {"C:\\" + kSo, false},            // last byte is 0x5C, last character is not "\"
        {"C:\\" + kSo + "\\", true},
        {"C:\\" + kSo + kSo, false},
        {"\x5C\x83", false},              // a lone lead byte at the end is one character
    };
    for (const auto& c : cases) EXPECT_EQ(EndsWithSeparator(c.text), c.endsWithSeparator) << c.text;
}

TEST(TextCodec, ShiftJisRoundTripsThroughUtf8) {
    const std::string utf8 = "C:\\ゲーム\\ソフト";
    const AnsiString ansi = Utf8ToAnsi(utf8);
    EXPECT_EQ(ansi, "C:\\\x83\x51\x81\x5B\x83\x80\\\x83\x5C\x83\x74\x83\x67");
    EXPECT_EQ(AnsiToUtf8(ansi), utf8);
    EXPECT_EQ(AnsiToWide(ansi), L"C:\\ゲーム\\ソフト");
}
#else
TEST(TextCodec, SeparatorTestReadsUtf8CharactersWhole) {
    struct Case { AnsiString text; bool endsWithSeparator; };
    const Case cases[] = {
        {"", false}, {"\\", true}, {"C:\\Games", false}, {"C:\\Games\\", true},
        {"C:\\ソ", false}, {"C:\\ソ\\", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EndsWithSeparator(c.text), c.endsWithSeparator) << c.text;
}
#endif

}  // namespace
}  // namespace setup
