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

// Throws when the volume of the game folder has less room than needed: EFCreateError naming the
// first file when the folder is gone (nothing could be written there), EWriteError::NoRoom when it
// is full. A volume that does not say how much room it has is tried all the same.
void CheckRoom(FileSystem& files, const AnsiString& gameFolder, const AnsiString& firstTarget, std::uint64_t needed) {
    std::uint64_t available = 0;
    AnsiString volume;
    const SystemError error = files.FreeSpace(gameFolder, available, volume);
    if (ObstacleOf(error) == Obstacle::FolderGone) throw EFCreateError(firstTarget, error);
    if (error == win32::kNoError && available < needed) throw EWriteError::NoRoom(volume, needed, available);
}

// Decodes every payload and stages it beside its target, one at a time, so that only one payload
// is held in memory at once.
void StageAll(std::vector<std::unique_ptr<StagedFile>>& staged, PayloadResources& resources, FileSystem& files,
              const AnsiString& gameFolder, std::uint64_t needed) {
    try {
        for (std::size_t i = 0; i < staged.size(); ++i) {
            MemoryStream output;
            DecodeResource(UpdateSet[i].resourceName, resources, output);
            staged[i]->Stage(output.Data(), output.Size());
        }
    } catch (const EWriteError& e) {
        // The disk filled up while staging (another program wrote meanwhile): say how much room
        // there is once our stages are gone again.
        if (ObstacleOf(e.Cause()) != Obstacle::NoRoom) throw;
        staged.clear();
        std::uint64_t available = 0;
        AnsiString volume;
        if (files.FreeSpace(gameFolder, available, volume) != win32::kNoError) throw;
        throw EWriteError::NoRoom(volume, needed, available);
    }
}

// After the run, complete or rolled back: whatever it could not take away goes now, and the
// journal with it. What fails here changes nothing of the run's outcome; the journal then stays,
// and the next run heals.
void Settle(JournalSlot& slot, FileSystem& files, const AnsiString& gameFolder, std::span<const AnsiString> names) {
    try {
        Heal(slot, files, gameFolder, names);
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

    std::unique_ptr<JournalSlot> slot;
    if (const SystemError error = files.Journals().Hold(gameFolder, slot); error != win32::kNoError)
        throw EJournalError(error);
    // A run cut off before this one: its folder made whole again before anything is written.
    const auto leftovers = Heal(*slot, files, gameFolder, names);

    RunJournal journal(*slot, files.Journals().NewToken());
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (std::size_t i = 0; i < names.size(); ++i)
        staged.push_back(std::make_unique<StagedFile>(files, JoinPath(gameFolder, names[i]), journal, i));

    // Before anything is written: room for the new files, and no target held by a running game.
    const std::uint64_t needed = RoomNeeded(resources);
    CheckRoom(files, gameFolder, staged.front()->Target(), needed);
    for (auto& file : staged) file->CheckTarget();

    journal.Begin(gameFolder, names, leftovers);
    try {
        StageAll(staged, resources, files, gameFolder, needed);
        // What the disk kept, before any target is touched.
        for (auto& file : staged) file->ReadBack();
        CommitAll(staged);
    } catch (...) {
        staged.clear();
        Settle(*slot, files, gameFolder, names);
        throw;
    }
    Settle(*slot, files, gameFolder, names);
}

}  // namespace setup::engine
