// Fuzz target of the update journal's reader: any bytes are read as the journal of one folder,
// for the update's own targets, and are none, refused or sound; a sound journal, written again
// record by record from what was read, reads back to the same. Anything else (a crash, a
// sanitizer report, an exception) is a fault.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Installer.h"
#include "engine/Journal.h"
#include "fuzz/FuzzAssert.h"

namespace setup::engine {
namespace {

const AnsiString kFolder = "0000000000000801.00000000000a1b2c";
const std::vector<AnsiString> kTargets = [] {
    std::vector<AnsiString> names;
    for (const auto& entry : UpdateSet) names.emplace_back(entry.fileName);
    return names;
}();

std::string Rewritten(const JournalState& state) {
    std::vector<AnsiString> targets;
    for (const auto& t : state.targets) targets.push_back(t.name);
    std::string bytes = journal_record::Begin(state.folder, state.token, targets);
    for (std::size_t i = 0; i < state.targets.size(); ++i) {
        const JournalTarget& t = state.targets[i];
        for (const auto& [role, file] : {std::pair{OwnRole::Temporary, t.temporary}, {OwnRole::Backup, t.backup}}) {
            if (!file) continue;
            bytes += journal_record::Creating(i, role, file->name);
            if (file->made) bytes += journal_record::Made(i, role, *file->made);
            if (role == OwnRole::Temporary && t.stagedSize)
                bytes += journal_record::Staged(i, *t.stagedSize, t.stagedCrc);
        }
        if (t.step) bytes += journal_record::Step(i, t.step->old, t.step->oldCrc);
    }
    for (const auto& leftover : state.leftovers) bytes += journal_record::Leftover(leftover);
    return bytes;
}

}  // namespace
}  // namespace setup::engine

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace setup::engine;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    JournalState state;
    const JournalReading reading = ReadJournal(bytes, kFolder, kTargets, state);
    if (reading != JournalReading::Sound) return 0;
    FUZZ_ASSERT(state.folder == kFolder);
    FUZZ_ASSERT(!state.targets.empty());
    JournalState again;
    FUZZ_ASSERT(ReadJournal(Rewritten(state), kFolder, kTargets, again) == JournalReading::Sound);
    FUZZ_ASSERT(again == state);
    return 0;
}
