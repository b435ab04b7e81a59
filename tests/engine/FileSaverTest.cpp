/*
 * Saves real files in fresh temporary folders and compares the outcome with what was there before.
 * A FaultyDisk carries out the calls for real except the ones a case makes fail, so the bytes and
 * names left behind are those on the actual disk. Each test writes the old files first, lists the
 * folder where leftovers matter, saves, then checks the target's bytes, the listing and, on
 * failure, the exception. An equal listing is what proves that no stage or backup stayed behind.
 */
#include "engine/FileSaver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "FaultyDisk.h"
#include "SaveOne.h"
#include "TestFiles.h"
#include "engine/Journal.h"
#include "engine/StreamErrors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup::engine {
namespace {

using test::FaultyDisk;
using test::SaveFile;
using test::TempFolder;
using Op = FaultyDisk::Op;

// Repeatable bytes in which leftovers show. Two seeds used here differ at every index: seeds 4 and
// 5 are always 7 apart modulo 256, so an old byte cannot pass for a new one in the same place. The
// i / 251 term keeps the data from repeating every 256 bytes, so a misplaced block shows too.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(SaveFile, CreatesOrReplacesWithExactlyTheNewBytes) {
    const std::string content = Pattern(100000, 1);
    struct Case {
        const char* what;
        std::optional<std::string> old;
    };
    // The old sizes lie on both sides of the new 100000 bytes. Over the 300000-byte file, a save
    // that did not cut the length would leave a tail of 200000 old bytes. A missing file and an
    // empty one are separate cases, hence the optional.
    const Case cases[] = {
        {"no file yet", std::nullopt},
        {"longer file", Pattern(300000, 2)},
        {"shorter file", Pattern(10, 3)},
        {"empty file", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const AnsiString target = folder / "mg_gra3.mbl";
        if (c.old) test::WriteBytes(target, *c.old);
        SaveFile(target, content);
        EXPECT_TRUE(test::FileHolds(target, content));
        EXPECT_EQ(test::List(folder.Path()), std::vector<AnsiString>{"mg_gra3.mbl"});
    }
}

// With nothing to write, the three old bytes must still go and the file must still exist.
TEST(SaveFile, EmptyContentMakesAnEmptyFile) {
    TempFolder folder;
    test::WriteBytes(folder / "f", "old");
    SaveFile(folder / "f", "");
    EXPECT_TRUE(test::FileHolds(folder / "f", ""));
}

// Every failure: the right exception, the old file byte for byte, and no temporary file left. A
// target held by a program is waited for; one the saver refuses by its own rule is not.
TEST(SaveFile, FailureLeavesTheOldFileAndNoTemporaryFile) {
    enum class Expect { CreateError, Refused, WriteError };  // Refused: EFCreateError, access denied
    struct Case {
        const char* what;
        std::function<AnsiString(TempFolder&)> target;  // arranges the folder, gives the target
        FaultyDisk::Faults faults;
        Expect expect;
        bool windowsOnly = false;
        unsigned waits = 0;  // milliseconds
    };
    // A holder must outlive the lambda that makes it, because the file has to stay open during the
    // save.
    static std::vector<std::unique_ptr<test::HeldOpen>> holders;
    const auto existing = [](TempFolder& f) { return f / "mg_data2.mbl"; };
    // Faults count per operation: for CreateNew and Close, call 1 is the stage and call 2 the
    // backup's placeholder. Those that name no error get kGenFailure, which is not retried, so
    // their waits stay 0.
    const Case cases[] = {
        {"folder missing", [](TempFolder& f) { return f.Path() + "\\gone\\mg_data2.mbl"; }, {}, Expect::CreateError},
        {"read-only target",
         [&](TempFolder& f) {
             test::SetReadOnly(existing(f), true);
             return existing(f);
         },
         {},
         Expect::Refused},
        {"target is a folder",
         [](TempFolder& f) {
             // The old mg_data2.mbl stays beside this folder, so the check of its bytes applies
             // here too.
             test::MakeFolder(f / "sub");
             return f / "sub";
         },
         {},
         Expect::Refused},
        {"target open without sharing in this process",
         [&](TempFolder& f) {
             // The second argument picks who holds the file: false for this process, true for
             // another.
             holders.push_back(std::make_unique<test::HeldOpen>(existing(f), false));
             return existing(f);
         },
         {},
         Expect::CreateError,
         true,
         kLockWaitMilliseconds},
        {"target open without sharing in another process",
         [&](TempFolder& f) {
             holders.push_back(std::make_unique<test::HeldOpen>(existing(f), true));
             return existing(f);
         },
         {},
         Expect::CreateError,
         true,
         kLockWaitMilliseconds},
#ifdef _WIN32
        // Creating over them with normal attributes is refused, so replacing them is too.
        {"hidden target",
         [&](TempFolder& f) {
             test::SetAttributes(existing(f), FILE_ATTRIBUTE_HIDDEN);
             return existing(f);
         },
         {},
         Expect::Refused,
         true},
        {"system target",
         [&](TempFolder& f) {
             test::SetAttributes(existing(f), FILE_ATTRIBUTE_SYSTEM);
             return existing(f);
         },
         {},
         Expect::Refused,
         true},
#endif
        {"stage cannot be created", existing, {{Op::CreateNew, 1}}, Expect::CreateError},
        {"backup name cannot be reserved", existing, {{Op::CreateNew, 2}}, Expect::CreateError},
        {"replacement refused", existing, {{Op::Replace, 1}}, Expect::CreateError},
        {"short write", existing, {{Op::Write, 1}}, Expect::WriteError},
        {"flush fails", existing, {{Op::Flush, 1}}, Expect::WriteError},
        {"close fails", existing, {{Op::Close, 1}}, Expect::WriteError},
        // The empty placeholder that reserves the backup's name is the program's own.
        {"backup placeholder cannot be closed", existing, {{Op::Close, 2}}, Expect::CreateError},
    };
    const std::string old = Pattern(70000, 4);
    const std::string content = Pattern(100000, 5);
    for (const auto& c : cases) {
#ifndef _WIN32
        if (c.windowsOnly) continue;
#endif
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::WriteBytes(existing(folder), old);
        const AnsiString target = c.target(folder);
        // Without a real hold the case would test an ordinary save.
        for (const auto& holder : holders) ASSERT_TRUE(holder->Holding());
        // Taken after the target is arranged, so that it includes what the case itself added, such
        // as "sub".
        const auto before = test::List(folder.Path());

        FaultyDisk disk(c.faults);
        try {
            SaveFile(target, content, disk);
            // Records the failure and goes on, so the folder is still checked.
            ADD_FAILURE() << "no exception";
        } catch (const EWriteError& e) {
            EXPECT_EQ(c.expect, Expect::WriteError);
            EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
        } catch (const EFCreateError& e) {
            EXPECT_NE(c.expect, Expect::WriteError);
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(target) + " を作成できません");
            if (c.expect == Expect::Refused) {
                EXPECT_EQ(e.Cause(), win32::kAccessDenied);
            }
        }
        // Released before the bytes are compared: a file held without sharing could not be opened
        // for reading.
        holders.clear();
        test::SetReadOnly(existing(folder), false);
        // Checks the old file and not the target, which in some cases is a folder or a path that
        // does not exist.
        EXPECT_TRUE(test::FileHolds(existing(folder), old));
        EXPECT_EQ(test::List(folder.Path()), before);
        // An exact total: a held target must use up the whole waiting time, and every other
        // failure must come without a pause.
        EXPECT_EQ(disk.PausedMilliseconds(), c.waits);
    }
}

// The stage and the backup take names that were free: files the program did not make, even
// ones named like its own, keep their bytes whether the save succeeds or fails.
TEST(SaveFile, NeverTouchesFilesItDidNotMake) {
    const std::string content = Pattern(50000, 6), old = Pattern(40000, 7);
    const std::vector<AnsiString> users = {"mg_gra3.mbl.tmp", "mg_gra3.mbl.1.tmp", "mg_gra3.mbl.1.bak",
                                           "mg_gra3.mbl.2.bak"};
    struct Case {
        const char* what;
        FaultyDisk::Faults faults;
        bool succeeds;
    };
    const Case cases[] = {
        {"success", {}, true},
        {"replacement refused", {{Op::Replace, 1}}, false},
        {"short write", {{Op::Write, 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::WriteBytes(folder / "mg_gra3.mbl", old);
        // Each file holds its own name, so two swapped files would be noticed as well as an
        // overwritten one.
        for (const auto& name : users) test::WriteBytes(folder / name, "user's " + name);
        const auto before = test::List(folder.Path());

        FaultyDisk disk(c.faults);
        bool saved = true;
        try {
            SaveFile(folder / "mg_gra3.mbl", content, disk);
        } catch (const EStreamError&) {
            // The common base takes both the refused replacement and the short write.
            saved = false;
        }
        EXPECT_EQ(saved, c.succeeds);
        EXPECT_TRUE(test::FileHolds(folder / "mg_gra3.mbl", saved ? content : old));
        for (const auto& name : users) EXPECT_TRUE(test::FileHolds(folder / name, "user's " + name));
        // The target existed before, so even a successful save leaves the same five names.
        EXPECT_EQ(test::List(folder.Path()), before);
    }
}

// A set of three, so that a commit can fail with two before it: the healing that ends the run gives
// every file committed before the failing one its old content back, not only the last, and the
// folder holds what it held.
TEST(CommitAll, AFailedCommitRollsBackEveryFileCommittedBeforeIt) {
    const std::vector<AnsiString> names = {"one.mbl", "two.mbl", "three.mbl"};
    const std::string content = Pattern(20000, 8);
    // Sizes 1000, 1100 and 1200 with seeds 9 to 11, so old content restored under the wrong name
    // fails the comparison.
    const auto old = [](std::size_t i) { return Pattern(1000 + 100 * i, 9 + static_cast<unsigned>(i)); };
    for (int failing = 1; failing <= static_cast<int>(names.size()); ++failing) {
        SCOPED_TRACE("replace " + std::to_string(failing) + " fails");
        TempFolder folder;
        for (std::size_t i = 0; i < names.size(); ++i) test::WriteBytes(folder / names[i], old(i));
        const auto before = test::List(folder.Path());

        // Only this one replacement fails, and the rollback after it runs on a working disk. With
        // failing = 3, "one.mbl" and "two.mbl" already hold the new bytes and must get their old
        // ones back; with 1, nothing has been committed yet.
        FaultyDisk disk({{Op::Replace, failing}});
        EXPECT_THROW(test::SaveFiles(folder.Path(), names, std::vector<std::string>(names.size(), content), disk),
                     EFCreateError);
        // Checked as soon as the exception arrives, so the rollback must be complete before the
        // caller sees it.
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(test::FileHolds(folder / names[i], old(i)));
        EXPECT_EQ(test::List(folder.Path()), before);
    }
}

}  // namespace
}  // namespace setup::engine
