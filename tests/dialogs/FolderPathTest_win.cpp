// Folders made on the disk through paths split by the lead-byte rule (the rule itself is tested
// with base/Path.h). The runner starts Wine with ANSI code page 932, where "表" is 0x95 0x5C: its
// second byte is the code of "\" and must not split a path.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/dialogs/User.h"
#include "toolkit/FolderPath.h"

namespace setup::folders {
namespace {

AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }

TEST(FolderPath, RunsWithShiftJis) {
    ASSERT_EQ(GetACP(), 932u);
    ASSERT_EQ(A("表"), "\x95\x5C");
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
