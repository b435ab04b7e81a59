// The manual choice with a scripted dialog over a scripted file system: the cases shared with real
// folders under Wine (ManualChoiceCases.h), and what only the script records: the request the
// dialog gets, the lookups of the data file, and errors on demand.
#include "gamefolder/ManualChoice.h"

#include <gtest/gtest.h>

#include "ManualChoiceCases.h"
#include "MemoryRegistry.h"
#include "ScriptedDialog.h"
#include "ScriptedSystem.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder::testing {
namespace {

class ManualChoiceOnScript : public ScriptedTwin {};
TEST_P(ManualChoiceOnScript, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, ManualChoiceOnScript, ::testing::ValuesIn(ManualChoiceTwinCases()), TwinCaseName);

class ManualChoice : public ::testing::Test {
protected:
    void SetUp() override { MakeChoiceTree(system); }
    void TearDown() override { EXPECT_EQ(system.fs.OpenEnumerations(), 0u); }

    ScriptedSystem system;
};

TEST_F(ManualChoice, AsksForTheFolderDialogWithItsCaptionOptionsAndHelpTopic) {
    auto dialog = ScriptedDialog::Cancelling();
    Choose(system, dialog);
    ASSERT_EQ(dialog.requests.size(), 1u);
    const auto& r = dialog.requests[0];
    EXPECT_EQ(r.initialFolder, "");
    EXPECT_EQ(r.options.captionUtf8, "ディレクトリの選択");
    EXPECT_TRUE(r.options.allowTyping);
    EXPECT_TRUE(r.options.createOnAccept);
    EXPECT_TRUE(r.options.askBeforeCreate);
    EXPECT_EQ(r.options.helpContext, 1000);
}

// The data file is looked up with one separator before its name, however the folder ends.
TEST_F(ManualChoice, LooksForTheDataFileWithOneSeparator) {
    for (const char* folder : {"D:\\Game", "D:\\Game\\", "D:\\"}) {
        auto dialog = ScriptedDialog::Accepting(folder);
        EXPECT_TRUE(Choose(system, dialog)) << folder;
    }
    EXPECT_EQ(system.fs.patterns,
              std::vector<std::string>({"D:\\Game\\mg_data.mbl", "D:\\Game\\mg_data.mbl", "D:\\mg_data.mbl"}));
}

TEST_F(ManualChoice, ErrorsOfTheDialogAndTheStoreReachTheCaller) {
    struct DialogError : Exception {
        DialogError() : Exception("ディレクトリを作成できません") {}
    };
    auto failing = ScriptedDialog::Accepting("");
    failing.onExecute = [] { throw DialogError(); };
    EXPECT_THROW(Choose(system, failing), DialogError);

    system.registry.failSet = true;
    auto dialog = ScriptedDialog::Accepting("D:\\Game");
    try {
        Choose(system, dialog);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "'GameDir' の設定に失敗しました");
    }
}

}  // namespace
}  // namespace setup::gamefolder::testing
