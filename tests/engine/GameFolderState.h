// A game folder on the real disk as the tests of cut-off updates see it: every file's name and
// bytes, with the journal the store keeps for it; taken, put back, and checked against what an
// update may leave (UpdateSetFolders.h).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "StoppingDisk.h"
#include "TestFiles.h"
#include "UpdateSetFolders.h"
#include "engine/FileSaver.h"
#include "engine/FileSystem.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/MemoryStream.h"
#include "engine/Payloads.h"

namespace setup::engine::test {

// The folder's name in the journal store: its identity.
inline AnsiString JournalKey(const AnsiString& folder) {
    std::unique_ptr<Folder> opened;
    EXPECT_EQ(DiskFileSystem().OpenFolder(folder + "\\", opened), win32::kNoError) << folder;
    return opened ? opened->Key() : AnsiString();
}

inline std::string JournalBytes(const AnsiString& folder, FileSystem& files = DiskFileSystem()) {
    std::unique_ptr<JournalSlot> slot;
    EXPECT_EQ(files.Journals().Hold(JournalKey(folder), slot), win32::kNoError);
    std::string bytes;
    if (slot) {
        EXPECT_EQ(slot->Read(bytes), win32::kNoError);
    }
    return bytes;
}

inline void SetJournal(const AnsiString& folder, const std::string& bytes, FileSystem& files = DiskFileSystem()) {
    std::unique_ptr<JournalSlot> slot;
    ASSERT_EQ(files.Journals().Hold(JournalKey(folder), slot), win32::kNoError);
    ASSERT_EQ(bytes.empty() ? slot->Remove() : slot->Rewrite(bytes), win32::kNoError);
}

inline FolderState TakeState(const AnsiString& folder) {
    FolderState state;
    for (const auto& name : List(folder)) state.files[name] = ReadBytes(folder + "\\" + name).value_or("");
    state.journal = JournalBytes(folder);
    return state;
}

inline void PutState(const AnsiString& folder, const FolderState& state) {
    for (const auto& name : List(folder)) {
        SetReadOnly(folder + "\\" + name, false);
        ASSERT_TRUE(RemoveFile(folder + "\\" + name)) << name;
    }
    for (const auto& [name, bytes] : state.files) WriteBytes(folder + "\\" + name, bytes);
    SetJournal(folder, state.journal);
}

// What a cut-off update may leave in folder, and the folder after a complete one
// (UpdateSetFolders.h).
inline ::testing::AssertionResult IsWholeOrHealable(const AnsiString& folder, const FolderState& before) {
    const std::string why = WhyNotWholeOrHealable(TakeState(folder), before, JournalKey(folder));
    return why.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
}

inline ::testing::AssertionResult IsUpdated(const AnsiString& folder, const FolderState& before) {
    const std::string why = WhyNotUpdated(TakeState(folder), before);
    return why.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
}

// The cut-off states the tests of the healing start from: the folder of old files a cut-off run
// began with, the journal it left, and a cut-off run that leaves a state chosen by what it holds.
inline std::string OldBytes(std::size_t i) { return std::string(3000 + 1000 * i, static_cast<char>('a' + i)); }

inline FolderState StartState() {
    FolderState state;
    const auto targets = TargetNames();
    for (std::size_t i = 0; i < targets.size(); ++i) state.files[targets[i]] = OldBytes(i);
    state.files["mg_data.mbl"] = "base data";
    return state;
}

inline JournalState ReadState(const AnsiString& folder) {
    JournalState journal;
    EXPECT_EQ(ReadJournal(JournalBytes(folder), JournalKey(folder), TargetNames(), journal), JournalReading::Sound);
    return journal;
}

// The folder as an update cut off at the first change after which when() holds leaves it. The
// change is looked for once for each state (each callable: its type, and for a plain function which
// one): a test that makes the same state in folder after folder then runs two cut-off updates for
// it, there and just before, instead of one for every change before it.
using StateTest = bool(const FolderState&, const JournalState&);
inline void CutOffWhere(const AnsiString& folder, const std::function<StateTest>& when) {
    struct Found {
        std::type_index type;
        StateTest* function;
        int change;
    };
    static std::vector<Found> found;
    StateTest* const* plain = when.target<StateTest*>();
    const std::type_index type = when.target_type();
    StateTest* const function = plain ? *plain : nullptr;
    const auto holdsAfter = [&](int k) {
        PutState(folder, StartState());
        StoppingDisk disk(k);
        AnsiString gameFolder = folder;
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        } catch (const Exception&) {
        }
        const FolderState now = TakeState(folder);
        JournalState journal;
        ReadJournal(now.journal, JournalKey(folder), TargetNames(), journal);
        return when(now, journal);
    };
    const auto known = std::find_if(found.begin(), found.end(),
                                    [&](const Found& f) { return f.type == type && f.function == function; });
    if (known != found.end() && (known->change == 1 || !holdsAfter(known->change - 1)) && holdsAfter(known->change))
        return;
    for (int k = 1; k < 100; ++k) {
        if (!holdsAfter(k)) continue;
        if (known != found.end())
            known->change = k;
        else
            found.push_back({type, function, k});
        return;
    }
    FAIL() << "no cut-off run leaves that state";
}

// The first target new and its old file in the backup, the others still old.
inline bool MixedSet(const FolderState& now, const JournalState& journal) {
    const AnsiString first = TargetNames().front();
    return now.files.count(first) && now.files.at(first) == NewContents()[0] && !journal.targets.empty() &&
           journal.targets[0].backup && now.files.count(journal.targets[0].backup->name) &&
           now.files.at(journal.targets[0].backup->name) == OldBytes(0);
}

}  // namespace setup::engine::test
