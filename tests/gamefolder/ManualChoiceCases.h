// The manual choice with a scripted folder dialog, case by case, on either side's system
// (TestSystem.h), over one folder tree on drive D:.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "TestSystem.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/ManualChoice.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder::testing {

// "D:\ソフト": in Shift-JIS the second byte of "ソ" is 0x5C.
inline AnsiString SoftFolder() { return Utf8ToAnsi("D:\\ソフト"); }

inline void MakeChoiceTree(TestSystem& system) {
    system.Make({"D:\\mg_data.mbl", "D:\\Game\\", "D:\\Game\\Sub\\", "D:\\Game\\mg_data.mbl", "D:\\Empty\\",
                 "D:\\Odd\\", "D:\\Odd\\mg_data.mbl\\", "D:\\Other\\", "D:\\Other\\mg_data.mbl.bak",
                 SoftFolder() + "\\", SoftFolder() + "\\MG_DATA.MBL"});
}

inline bool Choose(TestSystem& system, FolderDialog& dialog) { return ChooseFolderManually(dialog, system.Parts()); }

struct ChoiceCase {
    std::string name;
    bool accept;  // false: the user cancels
    AnsiString typed;  // the folder-name box's text when accepted
    bool taken;
    AnsiString stored;  // the setting afterwards; "E:\" was stored before
    AnsiString currentFolder = "C:\\";
};

inline void RunChoiceCase(TestSystem& system, const ChoiceCase& c) {
    ASSERT_NO_FATAL_FAILURE(MakeChoiceTree(system));
    ASSERT_NO_FATAL_FAILURE(system.SetCurrentFolder(c.currentFolder));
    StoreGameFolder("E:", system.Parts());
    ScriptedDialog dialog = c.accept ? ScriptedDialog::Accepting(c.typed) : ScriptedDialog::Cancelling();
    EXPECT_EQ(Choose(system, dialog), c.taken);
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(ReadGameFolder(system.Parts()), c.stored);
}

inline const std::vector<ChoiceCase>& ChoiceCases() {
    static const std::vector<ChoiceCase> cases = {
        {"Cancelled", false, "", false, "E:\\"},
        {"AFolderHoldingTheDataFile", true, "D:\\Game", true, "D:\\Game\\"},
        // One separator at the end, however the folder came.
        {"TypedWithASeparator", true, "D:\\Game\\", true, "D:\\Game\\"},
        {"TheDriveRoot", true, "D:\\", true, "D:\\"},
        {"TheDataFileInOtherLetterCase", true, SoftFolder(), true, SoftFolder() + "\\"},
        {"AnEmptyFolder", true, "D:\\Empty", false, "E:\\"},
        {"TheDataFileNameIsAFolder", true, "D:\\Odd", false, "E:\\"},
        {"ALongerNameOnly", true, "D:\\Other", false, "E:\\"},
        {"NoSuchFolder", true, "D:\\Missing", false, "E:\\"},
        {"AcceptedWithAnEmptyText", true, "", false, "E:\\"},
        // A typed folder is made absolute, so that the stored one means the same on the next run.
        {"ARelativeName", true, "Game", true, "D:\\Game\\", "D:\\"},
        {"ARelativeNameThatIsNotThere", true, "Game", false, "E:\\", "C:\\"},
        {"TheCurrentFolder", true, ".", true, "D:\\Game\\", "D:\\Game"},
        {"TheParentOfTheCurrentFolder", true, "..", true, "D:\\Game\\", "D:\\Game\\Sub"},
    };
    return cases;
}

inline void AFailedStoreReachesTheCaller(TestSystem& system) {
    ASSERT_NO_FATAL_FAILURE(MakeChoiceTree(system));
    ASSERT_NO_FATAL_FAILURE(system.MakeSubkeyUncreatable());
    auto dialog = ScriptedDialog::Accepting("D:\\Game");
    try {
        Choose(system, dialog);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "キー KLDN の作成に失敗しました");
    }
}

inline void FileExistsOnlyForAnExistingFile(TestSystem& system) {
    ASSERT_NO_FATAL_FAILURE(system.Make({"D:\\f.txt", "D:\\dir\\"}));
    struct Case {
        AnsiString path;
        bool exists;
    };
    const Case cases[] = {
        {"D:\\f.txt", true},     {"D:\\F.TXT", true},  {"D:\\dir", false},
        {"D:\\none.txt", false}, {"Q:\\f.txt", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.path, system.Parts()), c.exists) << c.path;
}

inline std::vector<TwinCase> ManualChoiceTwinCases() {
    std::vector<TwinCase> twins;
    for (const ChoiceCase& c : ChoiceCases()) twins.push_back({c.name, [&c](TestSystem& s) { RunChoiceCase(s, c); }});
    twins.push_back({"AFailedStoreReachesTheCaller", AFailedStoreReachesTheCaller});
    twins.push_back({"FileExistsOnlyForAnExistingFile", FileExistsOnlyForAnExistingFile});
    return twins;
}

}  // namespace setup::gamefolder::testing
