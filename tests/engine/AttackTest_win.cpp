// What a user who can write the game folder may do while SETUP runs as administrator, done for real
// under Wine: files held open by another process, a hard link or a symbolic link to a file elsewhere
// in a target's place, the folder reached by other spellings or by a second SETUP at once, the path
// to the folder changed under the update. None of it may change a byte outside the game folder, and
// the next run makes the folder whole, however it is spelled.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FaultyDisk.h"
#include "GameFolderState.h"
#include "StoppingDisk.h"
#include "TestFiles.h"
#include "base/ScopedWin.h"
#include "base/TextCodec.h"
#include "engine/FailureAdvice.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/JournalStore.h"
#include "engine/StreamErrors.h"

namespace setup::engine {
namespace {

using test::CutOffWhere;
using test::FaultyDisk;
using test::FolderState;
using test::MixedSet;
using test::OldBytes;
using test::ReadState;
using test::StartState;
using test::TempFolder;
using Op = FaultyDisk::Op;

const std::vector<AnsiString> kTargets = test::TargetNames();
const std::string kPrecious = "bytes of a file outside the game folder";
// Long enough that Wine gives it an 8.3 name of its own.
constexpr char kGameFolderName[] = "Kaldonea Game Folder";

// A new folder with the long name in a temporary one, holding the start state.
class GameFolder {
public:
    GameFolder() : path_(base_ / kGameFolderName) {
        EXPECT_TRUE(test::MakeFolder(path_));
        test::PutState(path_, StartState());
    }
    const AnsiString& Path() const { return path_; }

private:
    TempFolder base_;
    AnsiString path_;
};

AnsiString ShortName(const AnsiString& path) {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? AnsiString(buffer, n) : AnsiString();
}

struct Spelling {
    const char* what;
    AnsiString (*of)(const AnsiString& path);
};
const Spelling kAsMade{"as made", [](const AnsiString& path) { return path; }};
const Spelling kUpperCase{"in upper case", [](const AnsiString& path) { return AsciiUpperCase(path); }};
const Spelling kShortName{"by its 8.3 name", ShortName};

// Every file and folder under folder, by its path there, with its bytes.
using Tree = std::map<AnsiString, std::string>;
Tree TreeOf(const AnsiString& folder) {
    Tree tree;
    for (const auto& name : test::List(folder)) {
        const AnsiString path = folder + "\\" + name;
        if (test::Attributes(path) & FILE_ATTRIBUTE_DIRECTORY) {
            tree[name + "\\"] = "(folder)";
            for (const auto& [below, bytes] : TreeOf(path)) tree[name + "\\" + below] = bytes;
        } else {
            tree[name] = test::ReadBytes(path).value_or("(cannot be read)");
        }
    }
    return tree;
}

::testing::AssertionResult Unchanged(const AnsiString& folder, const Tree& before) {
    const Tree now = TreeOf(folder);
    if (now == before) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << folder << " changed:";
    for (const auto& [name, bytes] : now)
        if (!before.count(name))
            failure << " " << name << " (new)";
        else if (before.at(name) != bytes)
            failure << " " << name << " (other bytes)";
    for (const auto& [name, bytes] : before)
        if (!now.count(name)) failure << " " << name << " (gone)";
    return failure;
}

// The folder in which the test's hook (with-attack-links.sh) made the symbolic links that Wine
// cannot make; empty when the test runs without it.
AnsiString LinksFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableA("SETUP_ATTACK_LINKS", buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? AnsiString(buffer, n) : AnsiString();
}
constexpr char kNoLinks[] = "SETUP_ATTACK_LINKS is not set: run through ctest, whose hook makes the links";

// The other SETUP: engine_paused_update, beside this program, updating folder in a process of its
// own, stopped before its first replacement (its files staged, the folder's journal held) until
// Resume.
class PausedUpdate {
public:
    explicit PausedUpdate(const AnsiString& folder)
        : child_("\"" + test::ProgramBeside("engine_paused_update.exe") + "\" \"" + folder + "\"") {}

    bool Paused() const { return child_.Ready(); }
    // Lets the update go on to its end: its exit code, or -1 when it did not end within a minute.
    long Resume() { return child_.Release(60000); }

private:
    test::WaitingChild child_;
};

// The attack that once made SETUP write the old file's bytes into a file elsewhere: just before the
// second target is replaced, the first one (new by now) gives way to a hard link to a file outside,
// and another program holds the first target's backup and the second target. The replacement
// fails, nothing is written through the link, and once the holders let go the next run completes;
// the old file stays under the backup, as its target's name is someone else's.
TEST(Attack, HardLinkInPlaceOfANewTargetIsNeverWrittenThrough) {
    TempFolder folder, outside;
    test::PutState(folder.Path(), StartState());
    test::WriteBytes(outside / "precious", kPrecious);
    const Tree outsideBefore = TreeOf(outside.Path());

    FaultyDisk disk;  // the lock waits added up, not slept
    disk.token = AnsiString("0a77ac4e");
    const AnsiString backup = kTargets[0] + "." + *disk.token + ".bak";
    std::vector<std::unique_ptr<test::HeldOpen>> holders;
    disk.Meanwhile(Op::Replace, 2, [&] {
        ASSERT_TRUE(test::FileHolds(folder / kTargets[0], test::NewContents()[0]));
        ASSERT_TRUE(test::FileHolds(folder / backup, OldBytes(0)));
        ASSERT_TRUE(test::RemoveFile(folder / kTargets[0]));
        ASSERT_TRUE(CreateHardLinkA((folder / kTargets[0]).c_str(), (outside / "precious").c_str(), nullptr));
        for (const AnsiString& name : {backup, kTargets[1]}) {
            holders.push_back(std::make_unique<test::HeldOpen>(folder / name, true));
            ASSERT_TRUE(holders.back()->Holding()) << name;
        }
    });
    AnsiString gameFolder = folder.Path();
    try {
        ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / kTargets[1]) + " を作成できません");
        EXPECT_EQ(e.Cause(), win32::kSharingViolation);
    }
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_TRUE(Unchanged(outside.Path(), outsideBefore));
    holders.clear();

    gameFolder = folder.Path();
    ApplyUpdate(gameFolder);
    FolderState before = StartState();
    before.files[backup] = OldBytes(0);
    EXPECT_TRUE(test::IsUpdated(folder.Path(), before));
    EXPECT_TRUE(Unchanged(outside.Path(), outsideBefore));
}

// A file of a cut-off run that another program holds open without sharing through a whole next
// run: that run completes and names the file in the journal; the run after removes it.
TEST(Attack, LeftoverHeldByAnotherProgramGoesOnceItIsLetGo) {
    TempFolder folder;
    // Cut off with the first file staged and nothing else made: its temporary is the one leftover.
    CutOffWhere(folder.Path(), [](const FolderState&, const JournalState& j) {
        return !j.targets.empty() && j.targets[0].stagedSize && (j.targets.size() == 1 || !j.targets[1].temporary);
    });
    const AnsiString leftover = ReadState(folder.Path()).targets[0].temporary->name;
    {
        test::HeldOpen held(folder / leftover, true);
        ASSERT_TRUE(held.Holding());
        FaultyDisk disk;
        AnsiString gameFolder = folder.Path();
        ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        for (std::size_t i = 0; i < kTargets.size(); ++i)
            EXPECT_TRUE(test::FileHolds(folder / kTargets[i], test::NewContents()[i]));
        auto names = test::List(folder.Path());
        EXPECT_EQ(names.size(), StartState().files.size() + 1);
        EXPECT_NE(std::find(names.begin(), names.end(), leftover), names.end()) << "the held file went";
        const JournalState journal = ReadState(folder.Path());
        ASSERT_EQ(journal.leftovers.size(), 1u);
        EXPECT_EQ(journal.leftovers[0].name, leftover);
    }
    AnsiString gameFolder = folder.Path();
    ApplyUpdate(gameFolder);
    EXPECT_TRUE(test::IsUpdated(folder.Path(), StartState()));
}

// The journal is the folder's, not its spelling's: a run cut off with the folder spelled one way is
// healed by the next run spelled another.
TEST(Attack, CutOffRunIsHealedUnderAnotherSpelling) {
    struct Case {
        Spelling cut, next;
    };
    for (const Case& c : {Case{kAsMade, kUpperCase}, Case{kAsMade, kShortName}, Case{kShortName, kAsMade}}) {
        SCOPED_TRACE(std::string("cut off ") + c.cut.what + ", healed " + c.next.what);
        GameFolder game;
        const AnsiString cut = c.cut.of(game.Path());
        AnsiString gameFolder = c.next.of(game.Path());
        ASSERT_TRUE(!cut.empty() && !gameFolder.empty() && cut != gameFolder) << cut << ", " << gameFolder;
        CutOffWhere(cut, MixedSet);
        ApplyUpdate(gameFolder);
        EXPECT_TRUE(test::IsUpdated(game.Path(), StartState()));
    }
}

// A second update of the folder, spelled otherwise, while another SETUP has its files staged: refused
// with its own message before it writes anything; the other one then completes.
TEST(Attack, SecondUpdateUnderAnotherSpellingIsRefused) {
    GameFolder game;
    PausedUpdate other(game.Path());
    ASSERT_TRUE(other.Paused());
    const auto files = [&] {
        std::map<AnsiString, std::string> all;
        for (const auto& name : test::List(game.Path()))
            all[name] = test::ReadBytes(game.Path() + "\\" + name).value_or("");
        return all;
    };
    const auto staged = files();
    EXPECT_GT(staged.size(), StartState().files.size()) << "the other update staged nothing";
    for (const Spelling& spelling : {kUpperCase, kShortName}) {
        SCOPED_TRACE(spelling.what);
        AnsiString gameFolder = spelling.of(game.Path());
        ASSERT_TRUE(!gameFolder.empty() && gameFolder != game.Path()) << gameFolder;
        FaultyDisk disk;
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EJournalError& e) {
            EXPECT_EQ(e.Message(), "別のアップデートがこのゲームフォルダーを更新中です");
            EXPECT_EQ(e.Cause(), kAnotherUpdateRuns);
        }
        EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
        EXPECT_TRUE(files() == staged) << "the folder changed";
    }
    EXPECT_EQ(other.Resume(), 0);
    EXPECT_TRUE(test::IsUpdated(game.Path(), StartState()));
}

// A target that is a symbolic link to a file outside (under Wine it opens as that file): refused
// as the player's own, with the usual words, before anything is made.
TEST(Attack, TargetThatIsASymbolicLinkIsRefusedBeforeAnythingIsWritten) {
    const AnsiString links = LinksFolder();
    ASSERT_FALSE(links.empty()) << kNoLinks;
    const AnsiString game = links + "\\linked";
    test::WriteBytes(links + "\\outside\\precious", kPrecious);
    test::WriteBytes(game + "\\" + kTargets[1], OldBytes(1));
    ASSERT_TRUE(test::FileHolds(game + "\\" + kTargets[0], kPrecious)) << "the first target is no link";
    const Tree before = TreeOf(links);

    FaultyDisk disk;
    AnsiString gameFolder = game;
    try {
        ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(game + "\\" + kTargets[0]) + " を作成できません");
        EXPECT_EQ(e.Cause(), win32::kAccessDenied);
        EXPECT_EQ(e.Details(), FailureDetails(win32::kAccessDenied));
    }
    EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
    EXPECT_TRUE(Unchanged(links, before));
    EXPECT_TRUE(test::JournalBytes(game).empty());
}

// The path SETUP opened the folder by, changed under the update: links\base\Parent\<game>, where at
// each moment base is renamed and the hook's links\swap, which holds a symbolic link named Parent to
// links\elsewhere, takes its place; elsewhere holds files named like the targets. (Wine lets the
// folders above a held one be renamed, and moves a link's target when asked to move the link, so the
// link comes in inside its folder.) Whether the update fails or completes, nothing outside the game
// folder changes, and the next run, by the folder's new path, makes it whole.
TEST(Attack, FolderPathChangedUnderTheUpdateReachesNothingOutside) {
    const AnsiString links = LinksFolder();
    ASSERT_FALSE(links.empty()) << kNoLinks;
    const AnsiString elsewhere = links + "\\elsewhere", base = links + "\\base", moved = links + "\\base-moved",
                     swap = links + "\\swap";
    ASSERT_TRUE(test::MakeFolder(elsewhere + "\\" + kGameFolderName));
    for (const auto& name : kTargets) test::WriteBytes(elsewhere + "\\" + kGameFolderName + "\\" + name, kPrecious);
    const Tree outside = TreeOf(elsewhere);

    struct Moment {
        const char* what;
        Op op;
        int call;
    };
    const Moment moments[] = {
        {"before the first file is staged", Op::CreateNew, 1},
        {"before the read-back", Op::ReadBack, 1},
        {"before the first replacement", Op::Replace, 1},
        {"before the second replacement", Op::Replace, 2},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        const AnsiString game = base + "\\Parent\\" + kGameFolderName;
        ASSERT_TRUE(test::MakeFolder(base) && test::MakeFolder(base + "\\Parent") && test::MakeFolder(game));
        test::PutState(game, StartState());
        FaultyDisk disk;
        bool changed = false;
        disk.Meanwhile(m.op, m.call, [&] {
            ASSERT_TRUE(MoveFileA(base.c_str(), moved.c_str()));
            ASSERT_TRUE(MoveFileA(swap.c_str(), base.c_str()));
            changed = true;
        });
        AnsiString gameFolder = game;
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        } catch (const Exception&) {
        }
        ASSERT_TRUE(changed);
        EXPECT_TRUE(Unchanged(elsewhere, outside));

        const AnsiString there = moved + "\\Parent\\" + kGameFolderName;
        gameFolder = there;
        ApplyUpdate(gameFolder);
        EXPECT_TRUE(test::IsUpdated(there, StartState()));
        EXPECT_TRUE(Unchanged(elsewhere, outside));

        ASSERT_TRUE(MoveFileA(base.c_str(), swap.c_str()));  // with the link in it, for the next moment
        test::RemoveFolder(moved);
    }
}

}  // namespace
}  // namespace setup::engine
