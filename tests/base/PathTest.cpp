#include "base/Path.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

#ifdef _WIN32
// "ソ" is 0x83 0x5C in Shift-JIS: its trail byte is the code of "\". The Windows tests run with
// the ANSI code page 932.
const AnsiString kSo = "\x83\x5C";
#else
const AnsiString kSo = "ソ";  // the native ANSI code page is UTF-8
#endif

TEST(Path, SeparatorIsReadByCharactersNotBytes) {
    struct Case {
        AnsiString text;
        bool endsWithSeparator;
    };
    const Case cases[] = {
        {"", false},
        {"\\", true},
        {"C:", false},
        {"C:\\", true},
        {"C:\\Games", false},
        {"C:\\Games\\", true},
        {"C:\\" + kSo, false},  // in Shift-JIS the last byte is 0x5C, the character is not "\"
        {"C:\\" + kSo + "\\", true},
        {"C:\\" + kSo + kSo, false},
#ifdef _WIN32
        {"\x5C\x83", false},  // a lone lead byte at the end is one character
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(EndsWithSeparator(c.text), c.endsWithSeparator) << c.text;
}

TEST(Path, JoinAndAppendAddExactlyOneSeparator) {
    struct Case {
        AnsiString folder, joined, appended;
    };
    const Case cases[] = {
        {"C:", "C:\\mg_gra3.mbl", "C:\\"},
        {"C:\\", "C:\\mg_gra3.mbl", "C:\\"},  // a drive root keeps one separator
        {"D:\\Games", "D:\\Games\\mg_gra3.mbl", "D:\\Games\\"},
        {"D:\\Games\\", "D:\\Games\\mg_gra3.mbl", "D:\\Games\\"},
        {"D:\\" + kSo, "D:\\" + kSo + "\\mg_gra3.mbl", "D:\\" + kSo + "\\"},
        {"D:\\" + kSo + "\\", "D:\\" + kSo + "\\mg_gra3.mbl", "D:\\" + kSo + "\\"},
        {"\\\\server\\share", "\\\\server\\share\\mg_gra3.mbl", "\\\\server\\share\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, "mg_gra3.mbl"), c.joined) << c.folder;
        AnsiString folder = c.folder;
        AppendSeparator(folder);
        EXPECT_EQ(folder, c.appended) << c.folder;
        AppendSeparator(folder);  // a second call never adds a second one
        EXPECT_EQ(folder, c.appended) << c.folder;
    }
}

}  // namespace
}  // namespace setup
