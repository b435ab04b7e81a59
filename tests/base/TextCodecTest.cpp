#include "base/TextCodec.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup {
namespace {

// Only ASCII letters change, and only where a character starts: a trail byte of Shift-JIS may have
// the code of a letter, and folding it would turn one character into another.
TEST(TextCodec, AsciiUpperCaseFoldsLettersOnlyWhereACharacterStarts) {
    struct Case {
        const char* what;
        AnsiString text;
        AnsiString upper;
    };
    const Case cases[] = {
        {"letters", "TForm1 kldn.exe", "TFORM1 KLDN.EXE"},
        {"the bytes around a-z and A-Z", "@AZ[`az{", "@AZ[`AZ{"},
        {"ヂ, trail byte 'a'", "\x83\x61", "\x83\x61"},
        {"between letters", "a\x83\x61z\x83\x7A", "A\x83\x61Z\x83\x7A"},
        {"full-width ａ stays", "\x82\x81", "\x82\x81"},
        {"half-width katakana is one byte",
         "\xB1"
         "a",
         "\xB1"
         "A"},
        {"a lead byte cut off at the end", "k\x83", "K\x83"},
        {"empty", "", ""},
    };
    const CharLayout shiftJis = CharLayout::DoubleByte(kShiftJisLeadBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AsciiUpperCase(c.text, shiftJis), c.upper);
#ifdef _WIN32
        EXPECT_EQ(AsciiUpperCase(c.text), c.upper);  // the process's code page, 932
#endif
    }
    EXPECT_EQ(AsciiUpperCase('q'), 'Q');
    EXPECT_EQ(AsciiUpperCase('Q'), 'Q');
    EXPECT_EQ(AsciiUpperCase('\xE1'), '\xE1');
}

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
