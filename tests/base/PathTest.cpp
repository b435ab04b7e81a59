#include "base/Path.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup {
namespace {

// The rules run against Shift-JIS everywhere: natively through its lead-byte table, under Wine
// (code page 932) also through the process's own layout. Characters whose second byte is 0x5C,
// the code of "\":
const AnsiString kSo = "\x83\x5C";  // ソ
const AnsiString kHyo = "\x95\x5C";  // 表
const AnsiString kGame = "\x83\x51\x81\x5B\x83\x80";  // ゲーム
const AnsiString kShi = "\x8E\xA6";  // 示
// The last lead byte of each range, 0x9F and 0xFC: 歃 ends in 0x5C too.
const AnsiString kSou = "\x9F\x5C";  // 歃
const AnsiString kKoku = "\xFC\x4B";  // 黑

const CharLayout& ShiftJis() {
    static const CharLayout layout = CharLayout::DoubleByte(kShiftJisLeadBytes);
    return layout;
}

// The layouts the Shift-JIS cases run against.
std::vector<const CharLayout*> ShiftJisLayouts() {
#ifdef _WIN32
    return {&ShiftJis(), &AnsiCharLayout()};
#else
    return {&ShiftJis()};
#endif
}

#ifdef _WIN32
// Whether the layout takes `byte` for a lead byte: a character it starts is two bytes long.
bool IsLeadByte(const CharLayout& chars, unsigned byte) {
    return chars.Next(AnsiString{static_cast<char>(byte), 'A'}, 0) == 2;
}

// The process's layout is the system's lead-byte rule, byte for byte (the tests run with 932).
TEST(CharLayout, AnsiLayoutIsTheSystemsLeadByteRule) {
    ASSERT_EQ(GetACP(), 932u);
    for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(IsLeadByte(AnsiCharLayout(), b), IsDBCSLeadByte(static_cast<BYTE>(b)) != 0) << b;
        EXPECT_EQ(IsLeadByte(ShiftJis(), b), IsDBCSLeadByte(static_cast<BYTE>(b)) != 0) << b;
    }
}
#else
TEST(CharLayout, NativeAnsiLayoutIsUtf8) {
    const AnsiString so = "ソ";  // E3 82 BD
    EXPECT_EQ(LastCharStart("C:\\" + so), 3u);
    EXPECT_EQ(LastCharStart("C:\\\xE3\x82"), 3u);  // a character cut short by the end is one
    EXPECT_EQ(LastCharStart("é\\"), 2u);
}
#endif

TEST(CharLayout, LastCharacterIsFoundByAWalkFromTheStart) {
    struct Case {
        AnsiString text;
        std::size_t lastStart;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0},
        {"C:\\", 2},
        {"C:\\" + kSo, 3},
        {kSo + kSo, 2},
        {"\x83\x83\x5C", 2},  // 0x83 as a trail byte: the walk, not a look back, tells
        {"\x83\x83\x83\x5C", 2},
        {"\x5C\x83", 1},  // a lone lead byte at the end is one character
        {"\xA6\x5C", 1},  // single-byte katakana, no lead byte
        {"C:\\" + kSou, 3},
        {"C:\\" + kKoku, 3},
    };
    for (const CharLayout* chars : ShiftJisLayouts()) {
        for (const Case& c : cases) EXPECT_EQ(LastCharStart(c.text, *chars), c.lastStart) << c.text;
    }
}

TEST(Path, SeparatorIsReadByCharactersNotBytes) {
    struct Case {
        AnsiString text;
        bool endsWithSeparator;
    };
    const Case cases[] = {
        {"", false},
        {"\\", true},
        {"/", false},  // joining adds "\" after anything else
        {"C:", false},
        {"C:\\", true},
        {"C:\\Games", false},
        {"C:\\Games\\", true},
        {"C:\\" + kSo, false},  // the last byte is 0x5C, the character is not "\"
        {"C:\\" + kSo + "\\", true},
        {"C:\\" + kSo + kSo, false},
        {"C:\\" + kSou, false},
        {"\x5C\x83", false},  // a lone lead byte at the end is one character
        {"\x83\x83\x5C", true},  // 0x83 0x83 is one character, then "\"
        {"\x83\x83\x83\x5C", false},  // the third byte leads "ソ"
    };
    for (const CharLayout* chars : ShiftJisLayouts()) {
        for (const auto& c : cases) EXPECT_EQ(EndsWithSeparator(c.text, *chars), c.endsWithSeparator) << c.text;
    }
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
        {"D:\\" + kSou, "D:\\" + kSou + "\\mg_gra3.mbl", "D:\\" + kSou + "\\"},
        {"\\\\server\\share", "\\\\server\\share\\mg_gra3.mbl", "\\\\server\\share\\"},
    };
    for (const CharLayout* chars : ShiftJisLayouts()) {
        for (const auto& c : cases) {
            EXPECT_EQ(JoinPath(c.folder, "mg_gra3.mbl", *chars), c.joined) << c.folder;
            AnsiString folder = c.folder;
            AppendSeparator(folder, *chars);
            EXPECT_EQ(folder, c.appended) << c.folder;
            AppendSeparator(folder, *chars);  // a second call never adds a second one
            EXPECT_EQ(folder, c.appended) << c.folder;
        }
    }
}

TEST(Path, RootParentAndName) {
    struct Case {
        AnsiString path, root, parent, name;
    };
    const Case cases[] = {
        {"C:\\", "C:\\", "", "C:\\"},
        {"C:", "C:", "", "C:"},
        {"C:\\a", "C:\\", "C:\\", "a"},
        {"C:\\a\\b", "C:\\", "C:\\a", "b"},
        {"C:\\a\\b\\", "C:\\", "C:\\a", "b"},
        {"C:\\a\\\\b", "C:\\", "C:\\a", "b"},
        {"C:/a/b", "C:/", "C:/a", "b"},
        {"C:\\" + kHyo, "C:\\", "C:\\", kHyo},
        {"C:\\" + kGame + "\\" + kHyo, "C:\\", "C:\\" + kGame, kHyo},
        {"C:\\" + kHyo + "\\" + kShi, "C:\\", "C:\\" + kHyo, kShi},
        {"C:\\" + kHyo + kSo + "\\", "C:\\", "C:\\", kHyo + kSo},
        {"\\\\srv\\share", "\\\\srv\\share", "", "\\\\srv\\share"},
        {"\\\\srv\\share\\x", "\\\\srv\\share\\", "\\\\srv\\share\\", "x"},
        {"\\\\" + kHyo + "\\" + kSo + "\\x", "\\\\" + kHyo + "\\" + kSo + "\\", "\\\\" + kHyo + "\\" + kSo + "\\", "x"},
        {"\\a", "\\", "\\", "a"},
        {"a", "", "", "a"},
        {"a\\b", "", "a", "b"},
        {kSo, "", "", kSo},
        {"", "", "", ""},
    };
    for (const CharLayout* chars : ShiftJisLayouts()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(c.path.substr(0, RootLength(c.path, *chars)), c.root);
            EXPECT_EQ(ParentFolder(c.path, *chars), c.parent);
            EXPECT_EQ(FolderName(c.path, *chars), c.name);
        }
    }
}

TEST(Path, AncestryFromTheRootDown) {
    using V = std::vector<AnsiString>;
    struct Case {
        AnsiString folder;
        V chain;
    };
    const AnsiString game = "C:\\" + kGame;
    const Case cases[] = {
        {game + "\\" + kHyo + "\\x", {"C:\\", game, game + "\\" + kHyo, game + "\\" + kHyo + "\\x"}},
        {"C:\\" + kHyo + kShi + "\\", {"C:\\", "C:\\" + kHyo + kShi}},
        {"C:\\", {"C:\\"}},
        {"C:\\a\\\\b", {"C:\\", "C:\\a", "C:\\a\\\\b"}},
        {"\\\\srv\\share\\x", {"\\\\srv\\share\\", "\\\\srv\\share\\x"}},
        {"a\\" + kSo, {"a", "a\\" + kSo}},
    };
    for (const CharLayout* chars : ShiftJisLayouts()) {
        for (const Case& c : cases) EXPECT_EQ(Ancestry(c.folder, *chars), c.chain) << c.folder;
    }
}

#ifdef _WIN32
TEST(Path, FullPathIsAbsoluteOrEmpty) {
    char current[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, current), 0u);
    EXPECT_EQ(FullPath("x"), JoinPath(current, "x"));
    EXPECT_EQ(FullPath("C:\\a\\..\\b"), "C:\\b");
    EXPECT_EQ(FullPath(""), "");
}
#endif

}  // namespace
}  // namespace setup
