#include "engine/Installer.h"

#include <memory>
#include <span>
#include <vector>

#include "base/Path.h"
#include "engine/ContainerFormat.h"
#include "engine/FailureAdvice.h"
#include "engine/Healing.h"
#include "engine/Journal.h"
#include "engine/StreamErrors.h"

namespace setup::engine {
namespace {

// The room the staged files take: every payload's decoded size, from its container's header. A
// header that cannot be read counts nothing here; decoding the payload reports it.
std::uint64_t RoomNeeded(PayloadResources& resources) {
    std::uint64_t needed = kRoomMargin;
    for (const auto& entry : UpdateSet) {
        const auto resource = resources.Open(entry.resourceName);
        std::uint8_t header[kHeaderSize];
        if (resource->Read(header, kHeaderSize) == kHeaderSize) needed += ParseContainerHeader(header).decodedSize;
    }
    return needed;
}

// Throws EWriteError::NoRoom when the volume of the game folder has less room than needed. A
// volume that does not say how much room it has is tried all the same.
void CheckRoom(Folder& folder, std::uint64_t needed) {
    std::uint64_t available = 0;
    AnsiString volume;
    if (folder.FreeSpace(available, volume) == win32::kNoError && available < needed)
        throw EWriteError::NoRoom(volume, needed, available);
}

// Decodes every payload and stages it beside its target, one at a time, so that only one payload
// is held in memory at once. The payload check has just proved the decoded bytes to be the
// recorded ones, so the staged file's CRC-32 is the recorded one.
void StageAll(std::vector<std::unique_ptr<StagedFile>>& staged, PayloadResources& resources) {
    for (std::size_t i = 0; i < staged.size(); ++i) {
        MemoryStream output;
        DecodeResource(UpdateSet[i].resourceName, resources, output);
        staged[i]->Stage(output.Data(), output.Size(), UpdateSet[i].crc32);
    }
}

// After the run, complete or failed: the healing stands the new set or puts the old one back, and
// takes away what the run made, the journal with it. What fails here changes nothing of what the
// player is told; the journal then stays, and the next run heals.
void Settle(JournalSlot& slot, Folder& folder, FileSystem& files, std::span<const AnsiString> names) {
    try {
        Heal(slot, folder, files, names);
    } catch (const Exception&) {
    }
}

}  // namespace

void ApplyUpdate(AnsiString& gameFolder) { ApplyUpdate(gameFolder, ProgramPayloads(), DiskFileSystem()); }

void ApplyUpdate(AnsiString& gameFolder, PayloadResources& resources, FileSystem& files) {
    if (gameFolder.empty()) throw ERangeError();
    AppendSeparator(gameFolder);
    std::vector<AnsiString> names;
    for (const auto& entry : UpdateSet) names.emplace_back(entry.fileName);

    // The folder opened once, and every step of the run, the healing's included, within it. A
    // folder that is gone is named as the first file that could not be made.
    std::unique_ptr<Folder> folder;
    if (const SystemError error = files.OpenFolder(gameFolder, folder); error != win32::kNoError)
        throw EFCreateError(gameFolder + names.front(), ShownCause(error));

    std::unique_ptr<JournalSlot> slot;
    if (const SystemError error = files.Journals().Hold(folder->Key(), slot); error != win32::kNoError)
        throw error == kAnotherUpdateRuns ? EJournalError::AnotherUpdate() : EJournalError(error);
    // A run cut off before this one: its folder made whole again before anything is written.
    const auto leftovers = Heal(*slot, *folder, files, names);

    RunJournal journal(*slot, files.Journals().NewToken());
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (std::size_t i = 0; i < names.size(); ++i)
        staged.push_back(std::make_unique<StagedFile>(*folder, files, names[i], journal, i));

    // Before anything is written: room for the new files, and no target held by a running game.
    const std::uint64_t needed = RoomNeeded(resources);
    CheckRoom(*folder, needed);
    for (auto& file : staged) file->CheckTarget();

    journal.Begin(folder->Key(), names, leftovers);
    try {
        StageAll(staged, resources);
        // What the disk kept, before any target is touched.
        for (auto& file : staged) file->ReadBack();
        CommitAll(staged);
    } catch (const EWriteError& e) {
        Settle(*slot, *folder, files, names);
        // The disk filled up while staging (another program wrote meanwhile): say how much room
        // there is now that our stages are gone again.
        std::uint64_t available = 0;
        AnsiString volume;
        if (ObstacleOf(e.Cause()) == Obstacle::NoRoom && folder->FreeSpace(available, volume) == win32::kNoError)
            throw EWriteError::NoRoom(volume, needed, available);
        throw;
    } catch (...) {
        Settle(*slot, *folder, files, names);
        throw;
    }
    Settle(*slot, *folder, files, names);
}

}  // namespace setup::engine
