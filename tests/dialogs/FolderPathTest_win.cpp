// Folder paths split by the lead-byte rule. The runner starts Wine with ANSI code page 932, where
// "表" is 0x95 0x5C: its second byte is the code of "\" and must not split a path.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/dialogs/User.h"
#include "toolkit/FolderPath.h"

namespace setup::folders {
namespace {

AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }
std::string U(const AnsiString& ansi) { return AnsiToUtf8(ansi); }

TEST(FolderPath, RunsWithShiftJis) {
    ASSERT_EQ(GetACP(), 932u);
    ASSERT_EQ(A("表"), "\x95\x5C");
}

struct SplitCase {
    const char* path;
    const char* root;
    const char* parent;
    const char* name;
};

TEST(FolderPath, RootParentAndName) {
    const SplitCase cases[] = {
        {"C:\\", "C:\\", "", "C:\\"},
        {"C:", "C:", "", "C:"},
        {"C:\\a", "C:\\", "C:\\", "a"},
        {"C:\\a\\b", "C:\\", "C:\\a", "b"},
        {"C:\\a\\b\\", "C:\\", "C:\\a", "b"},
        {"C:/a/b", "C:/", "C:/a", "b"},
        {"C:\\表", "C:\\", "C:\\", "表"},
        {"C:\\ゲーム\\表", "C:\\", "C:\\ゲーム", "表"},
        {"C:\\表\\示", "C:\\", "C:\\表", "示"},
        {"C:\\ソフト\\", "C:\\", "C:\\", "ソフト"},
        {"\\\\srv\\share", "\\\\srv\\share", "", "\\\\srv\\share"},
        {"\\\\srv\\share\\x", "\\\\srv\\share\\", "\\\\srv\\share\\", "x"},
        {"\\\\表\\ソ\\x", "\\\\表\\ソ\\", "\\\\表\\ソ\\", "x"},
        {"\\a", "\\", "\\", "a"},
        {"a", "", "", "a"},
        {"a\\b", "", "a", "b"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        const AnsiString path = A(c.path);
        EXPECT_EQ(U(path.substr(0, RootLength(path))), c.root);
        EXPECT_EQ(U(ParentFolder(path)), c.parent);
        EXPECT_EQ(U(FolderName(path)), c.name);
    }
}

TEST(FolderPath, AncestryFromTheRootDown) {
    auto utf8 = [](const std::vector<AnsiString>& chain) {
        std::vector<std::string> out;
        for (const AnsiString& p : chain) out.push_back(U(p));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(utf8(Ancestry(A("C:\\ゲーム\\表\\x"))), (V{"C:\\", "C:\\ゲーム", "C:\\ゲーム\\表", "C:\\ゲーム\\表\\x"}));
    EXPECT_EQ(utf8(Ancestry(A("C:\\表示\\"))), (V{"C:\\", "C:\\表示"}));
    EXPECT_EQ(utf8(Ancestry(A("C:\\"))), (V{"C:\\"}));
    EXPECT_EQ(utf8(Ancestry(A("C:\\a\\\\b"))), (V{"C:\\", "C:\\a", "C:\\a\\\\b"}));
    EXPECT_EQ(utf8(Ancestry(A("\\\\srv\\share\\x"))), (V{"\\\\srv\\share\\", "\\\\srv\\share\\x"}));
}

class ForceDirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        base_ = AnsiString(temp) + "force-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(base_.c_str(), nullptr));
    }
    void TearDown() override { test::RemoveTree(base_); }

    AnsiString base_;
};

TEST_F(ForceDirectoriesTest, MakesEveryMissingLevel) {
    const AnsiString deep = base_ + A("\\表\\ソフト\\x\\");
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(base_ + A("\\表")));
    EXPECT_TRUE(DirectoryExists(base_ + A("\\表\\ソフト\\x")));
    EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is fine";
}

TEST_F(ForceDirectoriesTest, FailureIsAResultNotAnError) {
    const AnsiString file = base_ + "\\file";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(ForceDirectories(file + "\\below"));
    EXPECT_FALSE(DirectoryExists(file)) << "a file is no folder";
}

TEST_F(ForceDirectoriesTest, EmptyNameRaises) {
    try {
        ForceDirectories("");
        FAIL() << "nothing raised";
    } catch (const ECreateDirectoryError& e) {
        EXPECT_EQ(e.Message(), "ディレクトリを作成できません");
    }
}

}  // namespace
}  // namespace setup::folders
