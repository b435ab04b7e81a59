// The manual choice with a scripted folder dialog over real folders on drive D:.
#include <windows.h>

#include <gtest/gtest.h>

#include "RealTree.h"
#include "ScriptedDialog.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/ManualChoice.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

using testing::EmptyFolder;
using testing::MakeTree;
using testing::ScriptedDialog;

// "D:\ソフト" in Shift-JIS; the trail byte of "ソ" is 0x5C.
const std::string kSoft = "D:\\\x83\x5C\x83\x74\x83\x67";

class ManualChoiceOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        EmptyFolder("D:");
        MakeTree({"D:\\mg_data.mbl", "D:\\Game\\", "D:\\Game\\Sub\\", "D:\\Game\\mg_data.mbl", "D:\\Empty\\",
                  "D:\\Odd\\", "D:\\Odd\\mg_data.mbl\\", "D:\\Other\\", "D:\\Other\\mg_data.mbl.bak", kSoft + "\\",
                  kSoft + "\\MG_DATA.MBL"});
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ROKEM");
    }
    void TearDown() override {
        SetCurrentDirectoryA("C:\\");  // so that D: can be emptied by the next test
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ROKEM");
    }
};

TEST_F(ManualChoiceOnDisk, StoresAFolderOnlyWhenItHoldsTheDataFile) {
    struct Case {
        const char* what;
        ScriptedDialog dialog;
        bool accepted;
        std::string stored;
        std::string currentFolder = "C:\\";
    };
    Case cases[] = {
        {"cancelled", ScriptedDialog::Cancelling(), false, "E:\\"},
        {"holds the file", ScriptedDialog::Accepting("D:\\Game"), true, "D:\\Game\\"},
        {"typed with a separator, stored with one", ScriptedDialog::Accepting("D:\\Game\\"), true, "D:\\Game\\"},
        {"file name in other letter case", ScriptedDialog::Accepting(kSoft), true, kSoft + "\\"},
        {"empty folder", ScriptedDialog::Accepting("D:\\Empty"), false, "E:\\"},
        {"the name is a folder", ScriptedDialog::Accepting("D:\\Odd"), false, "E:\\"},
        {"a longer name only", ScriptedDialog::Accepting("D:\\Other"), false, "E:\\"},
        {"no such folder", ScriptedDialog::Accepting("D:\\Missing"), false, "E:\\"},
        // Typed relative to the current folder: stored as the absolute folder it names now.
        {"relative name", ScriptedDialog::Accepting("Game"), true, "D:\\Game\\", "D:\\"},
        {"the current folder", ScriptedDialog::Accepting("."), true, "D:\\Game\\", "D:\\Game"},
        {"the parent of the current folder", ScriptedDialog::Accepting(".."), true, "D:\\Game\\", "D:\\Game\\Sub"},
        {"the drive root", ScriptedDialog::Accepting("D:\\"), true, "D:\\", "C:\\"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetCurrentDirectoryA(c.currentFolder.c_str())) << c.currentFolder;
        StoreGameFolder("E:");
        EXPECT_EQ(ChooseFolderManually(c.dialog), c.accepted);
        EXPECT_EQ(ReadGameFolder(), c.stored);
    }
}

TEST_F(ManualChoiceOnDisk, AFailedStoreReachesTheCaller) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ROKEM", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    auto dialog = ScriptedDialog::Accepting("D:\\Game");
    try {
        ChooseFolderManually(dialog);
        FAIL() << "nothing was thrown";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "キー KLDN の作成に失敗しました");
    }
}

TEST(FileExistsOnDisk, TrueOnlyForAnExistingFile) {
    EmptyFolder("D:");
    MakeTree({"D:\\f.txt", "D:\\dir\\"});
    EXPECT_TRUE(FileExists("D:\\f.txt"));
    EXPECT_TRUE(FileExists("D:\\F.TXT"));
    EXPECT_FALSE(FileExists("D:\\dir"));
    EXPECT_FALSE(FileExists("D:\\none.txt"));
    EXPECT_FALSE(FileExists("Q:\\f.txt"));
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace setup::gamefolder
