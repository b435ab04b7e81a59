// The manual choice with a scripted dialog over a scripted file system.
#include "gamefolder/ManualChoice.h"

#include <gtest/gtest.h>

#include "ScriptedDialog.h"
#include "ScriptedFileSystem.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/MemoryRegistry.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

using testing::ScriptedDialog;
using testing::ScriptedFileSystem;

class ManualChoice : public ::testing::Test {
protected:
    void SetUp() override {
        fs.Drive('C', kDriveFixed);
        fs.Drive('D', kDriveFixed);
        fs.Add({"D:\\mg_data.mbl"});
        fs.Add({"C:\\Game\\", "C:\\Game\\mg_data.mbl", "C:\\Empty\\", "C:\\Odd\\", "C:\\Odd\\mg_data.mbl\\",
                "C:\\Other\\", "C:\\Other\\mg_data.mbl.bak"});
    }
    void TearDown() override { EXPECT_EQ(fs.OpenEnumerations(), 0u); }

    MemoryRegistry registry;
    RegistryOverride use{registry};
    ScriptedFileSystem fs;
};

TEST_F(ManualChoice, AsksForTheFolderDialogWithItsCaptionOptionsAndHelpTopic) {
    auto dialog = ScriptedDialog::Cancelling();
    ChooseFolderManually(dialog, fs);
    ASSERT_EQ(dialog.requests.size(), 1u);
    const auto& r = dialog.requests[0];
    EXPECT_EQ(r.captionUtf8, "ディレクトリの選択");
    EXPECT_EQ(r.initialFolder, "");
    EXPECT_TRUE(r.allowTyping);
    EXPECT_TRUE(r.createOnAccept);
    EXPECT_TRUE(r.askBeforeCreate);
    EXPECT_EQ(r.helpContext, 1000);
}

TEST_F(ManualChoice, StoresOnlyAFolderHoldingTheDataFile) {
    struct Case {
        const char* what;
        ScriptedDialog dialog;
        bool accepted;
        std::string stored;
        std::string currentFolder = "C:\\Users\\player";
    };
    Case cases[] = {
        {"cancelled", ScriptedDialog::Cancelling(), false, "E:\\"},
        {"holds the file", ScriptedDialog::Accepting("C:\\Game"), true, "C:\\Game\\"},
        {"empty folder", ScriptedDialog::Accepting("C:\\Empty"), false, "E:\\"},
        {"the name is a folder", ScriptedDialog::Accepting("C:\\Odd"), false, "E:\\"},
        {"a longer name only", ScriptedDialog::Accepting("C:\\Other"), false, "E:\\"},
        {"no such folder", ScriptedDialog::Accepting("C:\\Missing"), false, "E:\\"},
        {"accepted with an empty text", ScriptedDialog::Accepting(""), false, "E:\\"},
        // A typed folder is made absolute, so that the stored one means the same on the next run.
        {"typed relative to the current folder", ScriptedDialog::Accepting("Game"), true, "C:\\Game\\", "C:\\"},
        {"typed as the current folder", ScriptedDialog::Accepting("."), true, "C:\\Game\\", "C:\\Game"},
        {"relative, not there", ScriptedDialog::Accepting("Game"), false, "E:\\"},
        // One separator at the end, however the folder came.
        {"ending in a separator", ScriptedDialog::Accepting("C:\\Game\\"), true, "C:\\Game\\"},
        {"a drive root from the list", ScriptedDialog::Accepting("D:\\"), true, "D:\\"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs.currentFolder = c.currentFolder;
        registry.PutValue("Software\\ROKEM\\KLDN", "GameDir", {kRegSz, {'E', ':', '\\', 0}});
        EXPECT_EQ(ChooseFolderManually(c.dialog, fs), c.accepted);
        EXPECT_EQ(ReadGameFolder(), c.stored);
    }
    // The marker is looked up with one separator before its name.
    EXPECT_EQ(fs.patterns.at(0), "C:\\Game\\mg_data.mbl");
    EXPECT_EQ(fs.patterns.back(), "D:\\mg_data.mbl");
}

TEST_F(ManualChoice, ErrorsOfTheDialogAndTheStoreReachTheCaller) {
    struct DialogError : Exception {
        DialogError() : Exception("ディレクトリを作成できません") {}
    };
    auto failing = ScriptedDialog::Accepting("");
    failing.onExecute = [] { throw DialogError(); };
    EXPECT_THROW(ChooseFolderManually(failing, fs), DialogError);

    class ReadOnlyRegistry : public MemoryRegistry {
        bool SetValue(Key, const AnsiString&, std::uint32_t, const std::uint8_t*, std::uint32_t) override {
            return false;
        }
    } readOnly;
    RegistryOverride useReadOnly(readOnly);
    auto dialog = ScriptedDialog::Accepting("C:\\Game");
    EXPECT_THROW(ChooseFolderManually(dialog, fs), ERegistryException);
}

}  // namespace
}  // namespace setup::gamefolder
