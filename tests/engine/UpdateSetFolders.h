// The game folders the tests of cut-off updates start from, and what an update may leave there,
// both made from the update set (engine/Installer.h): a folder on any disk, the real one or a
// model, as its files by name and its journal.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Crc32.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/MemoryStream.h"
#include "engine/Payloads.h"
#include "tests/support/TestCost.h"

namespace setup::engine::test {

struct FolderState {
    std::map<AnsiString, std::string> files;  // name -> bytes
    std::string journal;  // as the store holds it; empty for none

    bool operator==(const FolderState&) const = default;
};

inline std::vector<AnsiString> TargetNames() {
    std::vector<AnsiString> names;
    for (const auto& entry : UpdateSet) names.emplace_back(entry.fileName);
    return names;
}

// The decoded payloads of the update set, in its order, each held to its recorded size and CRC-32.
inline const std::vector<std::string>& NewContents() {
    static const std::vector<std::string> contents = [] {
        std::vector<std::string> all;
        for (const auto& entry : UpdateSet) {
            MemoryStream output;
            DecodeResource(entry.resourceName, ProgramPayloads(), output);
            all.emplace_back(reinterpret_cast<const char*>(output.Data()), output.Size());
            if (all.back().size() != entry.decodedSize || Crc32(output.Data(), output.Size()) != entry.crc32)
                throw std::runtime_error(std::string("not the recorded payload: ") + entry.resourceName);
        }
        return all;
    }();
    return contents;
}

struct StartFolder {
    std::string what;
    std::map<AnsiString, std::string> files;
};

// An old file for target i: longer than its new one for the first target, shorter for the others,
// so that a replacement both grows and shrinks a file.
inline std::string OldContent(std::size_t i) {
    const std::size_t size = i == 0 ? NewContents()[0].size() + 5000 : 100 + 1000 * i;
    std::string bytes;
    while (bytes.size() < size) bytes += "old " + std::string(UpdateSet[i].fileName) + " ";
    bytes.resize(size);
    return bytes;
}

// Every target present; the first one missing; the last one missing (a set of one has no other);
// the player's own "<first target>.tmp" and "<first target>.1.bak", named as the program's files
// once were. Each holds the player's "mg_data.mbl" too.
inline std::vector<StartFolder> StartFolders() {
    const auto targets = TargetNames();
    std::map<AnsiString, std::string> all = {{"mg_data.mbl", "base data"}};
    for (std::size_t i = 0; i < targets.size(); ++i) all[targets[i]] = OldContent(i);
    std::vector<StartFolder> starts = {{"every target present", all}};
    starts.push_back({targets.front() + " missing", all});
    starts.back().files.erase(targets.front());
    if (targets.size() > 1) {
        starts.push_back({targets.back() + " missing", all});
        starts.back().files.erase(targets.back());
    }
    starts.push_back({"the player's " + targets.front() + ".tmp and .1.bak", all});
    starts.back().files[targets.front() + ".tmp"] = "the player's own temporary";
    starts.back().files[targets.front() + ".1.bak"] = "the player's own backup";
    return starts;
}

// The spacing of the cut points tried where a try is not cheap: every third, or wider in a run of
// many changes, so that about nine of its cuts are tried however many targets the update set has.
inline int Spacing(int changes) { return std::max(3, (changes + 8) / 9); }

// Whether cut point k (from 1) of the changes of a run from start folder number start is tried,
// by what a try costs (tests/support/TestCost.h): every one where a try is cheap; where it is dear,
// every cut of the first start folder and, of the others, the first, the last two (where the run's
// last renames and the journal's removal are) and cuts spread between them (Spacing); where it is
// dearest, of the first folder the ends and the spread cuts, and of the others the ends.
inline bool Tried(std::size_t start, int k, int changes) {
    const bool ends = k == 1 || k >= changes - 1;
    const bool spread = (k - 1) % Spacing(changes) == 0;
    switch (::test::kCost) {
    case ::test::Cost::Cheap:
        return true;
    case ::test::Cost::Dear:
        return start == 0 || ends || spread;
    case ::test::Cost::Dearest:
        return ends || (start == 0 && spread);
    }
    return true;
}

// Whether the faults of entry i of the update set are tried in a table of faults at each entry:
// every entry, but where a try is dearest the first and the last alone (the entries between meet
// the same steps with earlier entries behind them and later ones ahead, as the last and the first
// do).
inline bool EntryTried(std::size_t i) {
    return ::test::kCost != ::test::Cost::Dearest || i == 0 || i + 1 == std::size(UpdateSet);
}

// What a cut-off update may leave: each target holds its old bytes or its new ones, or (its name
// empty) its old bytes are under a backup that the journal records; every other file of the folder
// before the update is as it was. Empty when that holds, else why not.
inline std::string WhyNotWholeOrHealable(const FolderState& now, const FolderState& before, const AnsiString& key) {
    const auto targets = TargetNames();
    JournalState journal;
    const bool sound = ReadJournal(now.journal, key, targets, journal) == JournalReading::Sound;
    std::string why;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto old = before.files.find(targets[i]);
        const auto held = now.files.find(targets[i]);
        if (held != now.files.end()) {
            if (held->second != NewContents()[i] && (old == before.files.end() || held->second != old->second))
                why += targets[i] + " holds neither its old nor its new bytes; ";
            continue;
        }
        if (old == before.files.end()) continue;
        const bool backedUp = sound && i < journal.targets.size() && journal.targets[i].backup &&
                              now.files.count(journal.targets[i].backup->name) &&
                              now.files.at(journal.targets[i].backup->name) == old->second;
        if (!backedUp) why += targets[i] + " is gone and its old bytes are under no backup the journal records; ";
    }
    for (const auto& [name, bytes] : before.files) {
        if (std::find(targets.begin(), targets.end(), name) != targets.end()) continue;
        if (!now.files.count(name) || now.files.at(name) != bytes) why += "the player's " + name + " changed; ";
    }
    return why;
}

// After a complete update: every target new, nothing else changed, nothing of the program's left,
// no journal. Empty when that holds, else why not.
inline std::string WhyNotUpdated(const FolderState& now, const FolderState& before) {
    FolderState expected = before;
    const auto targets = TargetNames();
    for (std::size_t i = 0; i < targets.size(); ++i) expected.files[targets[i]] = NewContents()[i];
    expected.journal.clear();
    if (now == expected) return {};
    std::string why;
    for (const auto& [name, bytes] : now.files) {
        const auto want = expected.files.find(name);
        if (want == expected.files.end())
            why += name + " is left; ";
        else if (want->second != bytes)
            why += name + " holds other bytes; ";
    }
    for (const auto& [name, bytes] : expected.files)
        if (!now.files.count(name)) why += name + " is missing; ";
    if (!now.journal.empty()) why += "the journal is still there; ";
    return why;
}

}  // namespace setup::engine::test
