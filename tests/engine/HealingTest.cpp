// The healing when the journal or the folder is not what the cut-off run left: a torn or damaged
// journal, one planted by someone else, files changed by the player, links where files were, a
// leftover that is locked; and what the update does when the disk does not keep what was written
// or the journal cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FaultyDisk.h"
#include "GameFolderState.h"
#include "StoppingDisk.h"
#include "TestFiles.h"
#include "base/Path.h"
#include "engine/Crc32.h"
#include "engine/FailureAdvice.h"
#include "engine/Healing.h"
#include "engine/Installer.h"
#include "engine/Journal.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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

// A record of the journal's framing around any body: its length, the body, its CRC-32.
std::string Framed(const std::string& body) {
    std::string framed;
    const auto put = [&](std::uint32_t n) {
        for (int i = 0; i < 4; ++i) framed.push_back(static_cast<char>(n >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(body.size()));
    framed += body;
    put(Crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    return framed;
}

// The length of a journal's first record's body, from its frame.
std::size_t FirstBodyLength(const std::string& journal) {
    return static_cast<std::uint8_t>(journal[0]) | static_cast<std::size_t>(static_cast<std::uint8_t>(journal[1])) << 8;
}

void Heal(const AnsiString& folder, FileSystem& files = DiskFileSystem()) {
    std::unique_ptr<Folder> opened;
    ASSERT_EQ(files.OpenFolder(folder + "\\", opened), win32::kNoError);
    std::unique_ptr<JournalSlot> slot;
    ASSERT_EQ(files.Journals().Hold(opened->Key(), slot), win32::kNoError);
    engine::Heal(*slot, *opened, files, kTargets);
}

void Update(const AnsiString& folder) {
    AnsiString gameFolder = folder;
    ApplyUpdate(gameFolder);
}

// A record cut short at the end is a write the power failure tore: the journal ends before it,
// and what came before it still heals the folder.
TEST(Healing, TornLastRecordEndsTheJournal) {
    TempFolder folder;
    // Cut off after the first replacement was announced, before it was done.
    CutOffWhere(folder.Path(), [](const FolderState& now, const JournalState& journal) {
        return !journal.targets.empty() && journal.targets[0].step && now.files.at(kTargets[0]) == OldBytes(0);
    });
    std::string journal = test::JournalBytes(folder.Path());
    for (std::size_t cut : {1, 5, 30}) {
        SCOPED_TRACE(std::to_string(cut) + " bytes torn off");
        test::SetJournal(folder.Path(), journal.substr(0, journal.size() - cut));
        JournalState state;
        ASSERT_EQ(ReadJournal(test::JournalBytes(folder.Path()), test::JournalKey(folder.Path()), kTargets, state),
                  JournalReading::Sound);
        EXPECT_FALSE(state.targets[0].step);
    }
    Update(folder.Path());
    EXPECT_TRUE(test::IsUpdated(folder.Path(), StartState()));
}

// A journal that fails its checks is not acted on at all: the healing moves and removes nothing,
// and the update itself still installs the set.
TEST(Healing, RefusedJournalMovesAndRemovesNothing) {
    TempFolder other;
    test::WriteBytes(other / kTargets[0], "another folder's file");
    struct Case {
        const char* what;
        std::function<std::string(const std::string& journal, const AnsiString& folder)> damage;
    };
    const Case cases[] = {
        {"a byte of the second record changed",
         [](std::string j, const AnsiString&) {
             const std::size_t second = 8 + FirstBodyLength(j);
             j[second + 4] = static_cast<char>(j[second + 4] ^ 0x01);
             return j;
         }},
        {"the checksum of the first record changed",
         [](std::string j, const AnsiString&) {
             j[4 + FirstBodyLength(j)] = static_cast<char>(j[4 + FirstBodyLength(j)] ^ 0x80);
             return j;
         }},
        {"the journal of another folder",
         [&](const std::string& j, const AnsiString&) {
             return journal_record::Begin(test::JournalKey(other.Path()), "0badf00d", kTargets) +
                    j.substr(8 + FirstBodyLength(j));
         }},
        {"a file of the player's named as the run's",
         [](const std::string& j, const AnsiString&) {
             return j + journal_record::Creating(0, OwnRole::Temporary, "mg_data.mbl");
         }},
        {"a file of another folder named as the run's",
         [&](const std::string& j, const AnsiString&) {
             return j +
                    journal_record::Creating(0, OwnRole::Backup,
                                             "..\\" + FolderName(other.Path()) + "\\" + kTargets[0] + ".0badf00d.bak");
         }},
        {"a leftover that is the player's",
         [](const std::string& j, const AnsiString&) {
             return j + journal_record::Leftover({OwnRole::Temporary, kTargets[0] + ".tmp", FileIdentity{}});
         }},
        {"a target that is not of the update",
         [](const std::string& j, const AnsiString& folder) {
             const std::vector<AnsiString> targets = {"KLDN.EXE"};
             return journal_record::Begin(test::JournalKey(folder), "0badf00d", targets) +
                    j.substr(8 + FirstBodyLength(j));
         }},
        // A replacement announced over an old file must come after the backup's placeholder was
        // made: without it, nothing says where the old file went.
        {"a replacement announced with no backup made",
         [](const std::string& j, const AnsiString&) {
             // In the mixed set the last target is staged, its placeholder not yet made.
             return j + journal_record::Step(kTargets.size() - 1, FileIdentity{1, 2, 3});
         }},
        // Framed whole, checksum and all, but its last fields missing: never read as zeros.
        {"a record whose last fields are missing",
         [](const std::string& j, const AnsiString&) {
             const std::string made = journal_record::Made(0, OwnRole::Backup, FileIdentity{1, 2, 3});
             return j + Framed(made.substr(4, made.size() - 8 - 8));
         }},
        {"a journal of an earlier SETUP, without the mark",
         [](const std::string& j, const AnsiString&) {
             std::string body = j.substr(4, FirstBodyLength(j));
             body.erase(1, 5);  // the mark and the version
             return Framed(body) + j.substr(8 + FirstBodyLength(j));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CutOffWhere(folder.Path(), MixedSet);
        test::WriteBytes(folder / (kTargets[0] + ".tmp"), "player's tmp");
        test::SetJournal(folder.Path(), c.damage(test::JournalBytes(folder.Path()), folder.Path()));
        const FolderState cutOff = test::TakeState(folder.Path());
        JournalState state;
        ASSERT_EQ(ReadJournal(cutOff.journal, test::JournalKey(folder.Path()), kTargets, state),
                  JournalReading::Refused);

        Heal(folder.Path());
        EXPECT_EQ(test::TakeState(folder.Path()), cutOff);
        EXPECT_TRUE(test::FileHolds(other / kTargets[0], "another folder's file"));

        Update(folder.Path());
        for (std::size_t i = 0; i < kTargets.size(); ++i)
            EXPECT_TRUE(test::FileHolds(folder / kTargets[i], test::NewContents()[i]));
        EXPECT_TRUE(test::FileHolds(folder / "mg_data.mbl", "base data"));
        EXPECT_TRUE(test::FileHolds(folder / (kTargets[0] + ".tmp"), "player's tmp"));
        EXPECT_TRUE(test::JournalBytes(folder.Path()).empty());
    }
}

// The player's file of bytes under the name, made while the recorded file was still there, so that
// the file system cannot give it the recorded file's number again.
void PlayersFileInPlace(const AnsiString& folder, const AnsiString& name, const std::string& bytes) {
    test::WriteBytes(folder + "\\players.new", bytes);
    ASSERT_TRUE(test::RenameFile(folder + "\\players.new", folder + "\\" + name));
}

// Files the journal names but that are not the ones it recorded: the player's own file under a
// recorded name (of another size, or of the very size recorded), a link in place of the run's
// file, a target the player replaced. Each is left alone; the rest heals and the update completes.
TEST(Healing, LeavesAloneWhatIsNotTheRecordedFile) {
    struct Case {
        const char* what;
        // Changes the cut-off folder; gives the names that must then hold what they hold now.
        std::function<std::vector<AnsiString>(const AnsiString& folder, const JournalState&)> change;
        bool windowsToo = true;
    };
    TempFolder elsewhere;
    test::WriteBytes(elsewhere / "precious", "precious bytes");
    const Case cases[] = {
        {"the player's file under the temporary's name",
         [](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets.back().temporary->name;
             PlayersFileInPlace(f, name, "the player's own");
             return std::vector<AnsiString>{name};
         }},
        {"the player's file of the staged size under the temporary's name",
         [](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets.back().temporary->name;
             PlayersFileInPlace(f, name, std::string(static_cast<std::size_t>(*j.targets.back().stagedSize), 'p'));
             return std::vector<AnsiString>{name};
         }},
        {"the player's file under the backup's name",
         [](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets[0].backup->name;
             PlayersFileInPlace(f, name, "the player's own");
             return std::vector<AnsiString>{name};
         }},
        {"the player's file of the old file's size under the backup's name",
         [](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets[0].backup->name;
             PlayersFileInPlace(f, name, std::string(OldBytes(0).size(), 'p'));
             return std::vector<AnsiString>{name};
         }},
        {"the first target replaced by the player",
         [](const AnsiString& f, const JournalState& j) {
             test::RemoveFile(f + "\\" + kTargets[0]);
             test::WriteBytes(f + "\\" + kTargets[0], "the player's own");
             // With its target taken, the old file cannot go back: it stays, the player's now.
             return std::vector<AnsiString>{j.targets[0].backup->name};
         }},
#ifndef _WIN32
        {"a link in place of the temporary",
         [&](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets.back().temporary->name;
             test::RemoveFile(f + "\\" + name);
             EXPECT_EQ(::symlink((elsewhere.Path() + "/precious").c_str(), (f + "/" + name).c_str()), 0);
             return std::vector<AnsiString>{};
         },
         false},
        {"a link in place of the backup",
         [&](const AnsiString& f, const JournalState& j) {
             const AnsiString name = j.targets[0].backup->name;
             test::RemoveFile(f + "\\" + name);
             EXPECT_EQ(::symlink((elsewhere.Path() + "/precious").c_str(), (f + "/" + name).c_str()), 0);
             return std::vector<AnsiString>{};
         },
         false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // The first target new, its old file in the backup; the last one staged, not yet replaced.
        CutOffWhere(folder.Path(), [](const FolderState& now, const JournalState& j) {
            return MixedSet(now, j) && j.targets.back().temporary && j.targets.back().stagedSize;
        });
        const auto kept = c.change(folder.Path(), ReadState(folder.Path()));
        const FolderState changed = test::TakeState(folder.Path());

        Heal(folder.Path());
        const FolderState healed = test::TakeState(folder.Path());
        for (const auto& name : kept) {
            ASSERT_TRUE(healed.files.count(name)) << name << " was removed";
            EXPECT_EQ(healed.files.at(name), changed.files.at(name)) << name;
        }
        EXPECT_TRUE(test::FileHolds(elsewhere / "precious", "precious bytes"));

        Update(folder.Path());
        for (std::size_t i = 0; i < kTargets.size(); ++i)
            EXPECT_TRUE(test::FileHolds(folder / kTargets[i], test::NewContents()[i]));
        EXPECT_TRUE(test::FileHolds(folder / "mg_data.mbl", "base data"));
        for (const auto& name : kept) EXPECT_TRUE(test::FileHolds(folder / name, changed.files.at(name)));
        EXPECT_TRUE(test::FileHolds(elsewhere / "precious", "precious bytes"));
    }
}

// A leftover that will not go (a scanner or a backup tool holds it, refusing the open itself or
// only the deletion) does not stop the update; the journal keeps its name, and the next run
// removes it.
TEST(Healing, LockedLeftoverStaysInTheJournalAndGoesNextTime) {
    for (const Op refused : {Op::Open, Op::Delete}) {
        SCOPED_TRACE(refused == Op::Open ? "refused at the open" : "refused at the deletion");
        TempFolder folder;
        // Cut off with the first file staged and nothing else made: its temporary is the one leftover.
        CutOffWhere(folder.Path(), [](const FolderState&, const JournalState& j) {
            return !j.targets.empty() && j.targets[0].stagedSize && (j.targets.size() == 1 || !j.targets[1].temporary);
        });
        const AnsiString leftover = ReadState(folder.Path()).targets[0].temporary->name;
        FaultyDisk locked;
        locked.held[leftover] = refused;
        AnsiString gameFolder = folder.Path();
        ApplyUpdate(gameFolder, ProgramPayloads(), locked);
        for (std::size_t i = 0; i < kTargets.size(); ++i)
            EXPECT_TRUE(test::FileHolds(folder / kTargets[i], test::NewContents()[i]));
        const auto names = test::List(folder.Path());
        EXPECT_NE(std::find(names.begin(), names.end(), leftover), names.end()) << "the locked file went";
        EXPECT_EQ(names.size(), StartState().files.size() + 1);
        const JournalState journal = ReadState(folder.Path());
        ASSERT_EQ(journal.leftovers.size(), 1u);
        EXPECT_EQ(journal.leftovers[0].name, leftover);

        // Held through a whole next run too: that run completes, and carries it on.
        ApplyUpdate(gameFolder, ProgramPayloads(), locked);
        ASSERT_EQ(ReadState(folder.Path()).leftovers.size(), 1u);

        Update(folder.Path());
        EXPECT_TRUE(test::IsUpdated(folder.Path(), StartState()));
    }
}

// A set the healing cannot make whole or cannot judge: a roll-back step the system refuses (the
// game holds the new file), or an empty target whose backup cannot be looked at (a program holds
// it without delete sharing). The update stops with the usual box before it writes anything, the
// folder and the journal as they were, and the next update heals.
TEST(Healing, SetThatCannotBeMadeWholeStopsTheUpdateAndKeepsTheJournal) {
    struct Case {
        const char* what;
        std::function<bool(const FolderState&, const JournalState&)> state;
        std::function<AnsiString(const JournalState&)> held;
        Op refused;
    };
    const Case cases[] = {
        {"the new file held", MixedSet, [](const JournalState&) { return kTargets[0]; }, Op::Delete},
        {"the backup of an empty target held",
         [](const FolderState& now, const JournalState& j) {
             return !now.files.count(kTargets[0]) && !j.targets.empty() && j.targets[0].backup &&
                    now.files.count(j.targets[0].backup->name);
         },
         [](const JournalState& j) { return j.targets[0].backup->name; }, Op::Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CutOffWhere(folder.Path(), c.state);
        const FolderState cutOff = test::TakeState(folder.Path());
        FaultyDisk held;
        held.held[c.held(ReadState(folder.Path()))] = c.refused;
        AnsiString gameFolder = folder.Path();
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), held);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / kTargets[0]) + " を作成できません");
            EXPECT_EQ(e.Details(), FailureDetails(win32::kSharingViolation));
        }
        EXPECT_EQ(held.Calls(Op::CreateNew), 0);
        EXPECT_EQ(test::TakeState(folder.Path()), cutOff);

        Update(folder.Path());
        EXPECT_TRUE(test::IsUpdated(folder.Path(), StartState()));
    }
}

// A disk that gives back other bytes than it was given: the update fails before any target is
// touched, leaves nothing of its own, and says so with the way forward.
TEST(ReadBack, ChangedByteFailsTheUpdateWithNothingReplaced) {
    for (std::size_t i = 0; i < kTargets.size(); ++i) {
        SCOPED_TRACE(kTargets[i]);
        TempFolder folder;
        test::PutState(folder.Path(), StartState());
        FaultyDisk disk;
        disk.changeReadBack = static_cast<int>(i) + 1;
        AnsiString gameFolder = folder.Path();
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
            EXPECT_EQ(e.Details(), NotKeptDetails(folder / kTargets[i]));
            for (const char* words : {"読み戻した", "書き込んだとおりになっていません", "別のドライブ",
                                      "エラー チェック", "[アップデート開始]"})
                EXPECT_NE(e.Details().find(words), std::string::npos) << words;
        }
        EXPECT_EQ(disk.Calls(Op::Replace), 0);
        EXPECT_EQ(disk.Calls(Op::ReadBack), static_cast<int>(i) + 1);
        EXPECT_EQ(test::TakeState(folder.Path()), StartState());
    }
}

// A journal that cannot be written stops the update before any file is made, with the cause and
// the way forward below the message.
TEST(Journal, UnwritableJournalStopsTheUpdateBeforeAnyFileIsMade) {
    struct Case {
        const char* what;
        SystemError hold, write;
    };
    const Case cases[] = {
        {"its place refused", win32::kAccessDenied, win32::kNoError},
        {"its drive full", win32::kNoError, win32::kDiskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::PutState(folder.Path(), StartState());
        FaultyDisk disk;
        disk.journalHoldError = c.hold;
        disk.journalWriteError = c.write;
        AnsiString gameFolder = folder.Path();
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EJournalError& e) {
            const SystemError cause = c.hold != win32::kNoError ? c.hold : c.write;
            EXPECT_EQ(e.Message(), "アップデートの記録を書き込めません");
            EXPECT_EQ(e.Cause(), cause);
            EXPECT_EQ(e.Details(), FailureDetails(cause));
        }
        EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
        EXPECT_EQ(test::TakeState(folder.Path()), StartState());
    }
}

}  // namespace
}  // namespace setup::engine
