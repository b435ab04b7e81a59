// A game folder as the tests of cut-off updates see it: every file's name and bytes, with the
// journal the store keeps for it; taken, put back, and checked against what an update may leave.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "engine/FileSaver.h"
#include "engine/FileSystem.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/MemoryStream.h"
#include "engine/Payloads.h"

namespace setup::engine::test {

struct FolderState {
    std::map<AnsiString, std::string> files;  // name -> bytes
    std::string journal;  // as the store holds it; empty for none

    bool operator==(const FolderState&) const = default;
};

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

// The decoded payloads of the update set, in its order.
inline const std::vector<std::string>& NewContents() {
    static const std::vector<std::string> contents = [] {
        std::vector<std::string> all;
        for (const auto& entry : UpdateSet) {
            MemoryStream output;
            DecodeResource(entry.resourceName, ProgramPayloads(), output);
            all.emplace_back(reinterpret_cast<const char*>(output.Data()), output.Size());
        }
        return all;
    }();
    return contents;
}

inline std::vector<AnsiString> TargetNames() {
    std::vector<AnsiString> names;
    for (const auto& entry : UpdateSet) names.emplace_back(entry.fileName);
    return names;
}

// What a cut-off update may leave: each target holds its old bytes or its new ones, or (its name
// empty) its old bytes are under a backup that the journal records; every other file of the
// folder before the update is as it was.
inline ::testing::AssertionResult IsWholeOrHealable(const AnsiString& folder, const FolderState& before) {
    const FolderState now = TakeState(folder);
    JournalState journal;
    const auto targets = TargetNames();
    const bool sound = ReadJournal(now.journal, JournalKey(folder), targets, journal) == JournalReading::Sound;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto old = before.files.find(targets[i]);
        const auto held = now.files.find(targets[i]);
        if (held != now.files.end() &&
            (held->second == NewContents()[i] || (old != before.files.end() && held->second == old->second)))
            continue;
        if (held == now.files.end() && old == before.files.end()) continue;
        const bool backedUp = held == now.files.end() && sound && i < journal.targets.size() &&
                              journal.targets[i].backup && now.files.count(journal.targets[i].backup->name) &&
                              now.files.at(journal.targets[i].backup->name) == old->second;
        if (!backedUp)
            return ::testing::AssertionFailure()
                   << targets[i] << " holds " << (held == now.files.end() ? "nothing" : "other bytes")
                   << " and its old bytes are under no backup the journal records";
    }
    for (const auto& [name, bytes] : before.files) {
        if (std::find(targets.begin(), targets.end(), name) != targets.end()) continue;
        if (!now.files.count(name) || now.files.at(name) != bytes)
            return ::testing::AssertionFailure() << "the player's " << name << " was changed";
    }
    return ::testing::AssertionSuccess();
}

// After a complete update: both targets new, nothing else changed, nothing of the program's left.
inline ::testing::AssertionResult IsUpdated(const AnsiString& folder, const FolderState& before) {
    FolderState expected = before;
    const auto targets = TargetNames();
    for (std::size_t i = 0; i < targets.size(); ++i) expected.files[targets[i]] = NewContents()[i];
    expected.journal.clear();
    const FolderState now = TakeState(folder);
    if (now == expected) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the folder holds";
    for (const auto& [name, bytes] : now.files) {
        const auto want = expected.files.find(name);
        failure << " " << name
                << (want == expected.files.end() ? " (not expected)"
                    : want->second == bytes      ? ""
                                                 : " (other bytes)");
    }
    for (const auto& [name, bytes] : expected.files)
        if (!now.files.count(name)) failure << "; " << name << " is missing";
    if (!now.journal.empty()) failure << "; the journal is still there";
    return failure;
}

}  // namespace setup::engine::test
