// Updates cut off at every moment that changes the disk, as a crash or a kill would cut them off,
// on the real disk: each leaves a folder that is whole or that the journal lets heal; the next
// update, itself cut off at every moment of its healing, and then one run to the end, leave the
// new set and exactly the player's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFolderState.h"
#include "StoppingDisk.h"
#include "TestFiles.h"
#include "engine/Healing.h"
#include "engine/Installer.h"

namespace setup::engine {
namespace {

using test::FolderState;
using test::StoppingDisk;
using test::TempFolder;

using test::StartFolder;
using test::StartFolders;

// The update of the folder, stopped before its change number stopAt (0: run to the end), on the
// real disk or on the disk double below.
int RunUpdate(const AnsiString& folder, int stopAt, FileSystem* below) {
    StoppingDisk disk = below ? StoppingDisk(stopAt, *below) : StoppingDisk(stopAt);
    AnsiString gameFolder = folder;
    try {
        ApplyUpdate(gameFolder, ProgramPayloads(), disk);
    } catch (const Exception& e) {
        EXPECT_TRUE(disk.Stopped()) << "failed without being cut off: " << e.Message() << "\n" << e.Details();
    }
    return disk.Changes();
}

// The healing alone, as the next update starts with it, stopped before its change number stopAt.
int RunHealing(const AnsiString& folder, int stopAt, FileSystem* below) {
    StoppingDisk disk = below ? StoppingDisk(stopAt, *below) : StoppingDisk(stopAt);
    std::unique_ptr<Folder> opened;
    EXPECT_EQ(disk.OpenFolder(folder + "\\", opened), win32::kNoError);
    std::unique_ptr<JournalSlot> slot;
    EXPECT_EQ(disk.Journals().Hold(opened->Key(), slot), win32::kNoError);
    const auto targets = test::TargetNames();
    try {
        Heal(*slot, *opened, disk, targets);
    } catch (const Exception&) {
        EXPECT_TRUE(disk.Stopped()) << "the healing failed without being cut off";
    }
    return disk.Changes();
}

// Every cut of every start folder, and every cut of the next update's healing after it (or those
// test::Tried keeps), starts[0] tried as start folder number first; gives the number of cut-off
// updates healed.
int CutEverywhere(const std::vector<StartFolder>& starts, FileSystem* below, std::size_t first) {
    int tried = 0;
    for (std::size_t s = first; s < first + starts.size(); ++s) {
        const auto& start = starts[s - first];
        SCOPED_TRACE(start.what);
        TempFolder folder;
        const FolderState before{start.files, ""};
        test::PutState(folder.Path(), before);
        const int changes = RunUpdate(folder.Path(), 0, below);
        EXPECT_TRUE(test::IsUpdated(folder.Path(), before));
        EXPECT_GT(changes, 10);

        // Files are known by their identities, which a copy would not keep: each cut-off state is
        // made again by the same cut-off run rather than put back from a snapshot.
        const auto cutOff = [&](int k) {
            test::PutState(folder.Path(), before);
            RunUpdate(folder.Path(), k, below);
        };
        for (int k = 1; k <= changes; ++k) {
            if (!test::Tried(s, k, changes)) continue;
            SCOPED_TRACE("cut off before change " + std::to_string(k) + " of " + std::to_string(changes));
            cutOff(k);
            EXPECT_TRUE(test::IsWholeOrHealable(folder.Path(), before));
            RunUpdate(folder.Path(), 0, below);
            EXPECT_TRUE(test::IsUpdated(folder.Path(), before));
            ++tried;

            // The next update's healing cut off at each of its own changes.
            cutOff(k);
            const int healing = RunHealing(folder.Path(), 0, below);
            for (int j = 1; j <= healing; ++j) {
                if (!test::Tried(s, j, healing)) continue;
                SCOPED_TRACE("its healing cut off before change " + std::to_string(j));
                cutOff(k);
                RunHealing(folder.Path(), j, below);
                EXPECT_TRUE(test::IsWholeOrHealable(folder.Path(), before));
                RunUpdate(folder.Path(), 0, below);
                EXPECT_TRUE(test::IsUpdated(folder.Path(), before));
                ++tried;
            }
        }
    }
    return tried;
}

TEST(CutOffUpdate, EveryCrashPointHealsAtTheNextRun) {
    std::printf("cut-off updates healed: %d\n", CutEverywhere(StartFolders(), nullptr, 0));
}

// The same on a volume whose renames give files new numbers (FAT32, exFAT): the files the run
// renamed are known by their size and content.
TEST(CutOffUpdate, EveryCrashPointHealsOnAVolumeWhoseRenamesRenumber) {
    test::RenumberingDisk fat;
    // Tried as a folder after the first: where cut points are dear, a cover of them.
    std::printf("cut-off updates healed: %d\n", CutEverywhere({StartFolders().front()}, &fat, 1));
}

}  // namespace
}  // namespace setup::engine
