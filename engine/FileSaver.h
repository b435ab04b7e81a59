// Writing the game's files so that the folder never holds a half-written file or a mixed set.
//
// Each new file is staged first: its content goes to a file of its own beside the target, under a
// name that existed nowhere in the folder, and is flushed to the disk and read back. Only when
// every file of the set is staged are the targets replaced, one after the other; each old target
// is kept under a backup name of its own until the whole set is in place. The saver never undoes
// anything itself: every file it makes and every step that changes a name is in the run's journal
// first, and whatever a failure leaves (a staged file, a placeholder, a set half replaced) is put
// right by the healing that ends every update (engine/Healing.h), through checked handles. Files
// the program did not create are never overwritten or removed: a user's own "mg_gra3.mbl.tmp"
// stays where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/SystemError.h"
#include "base/TextCodec.h"
#include "engine/FileSystem.h"

namespace setup::engine {

// A virus scanner opens a file that was just written, or one about to be replaced, for a second
// or two; the system then refuses the step with one of these errors. Each step that creates,
// replaces, moves in or restores a file tries again on them, with a growing pause, for about this
// long in all; any other failure is final at once, and a running game still gets its message
// within a few seconds.
inline constexpr unsigned kLockWaitMilliseconds = 2000;
bool IsBriefLock(SystemError error);

// Runs step until it succeeds or fails for good, pausing on files while it meets a brief lock.
// One loop for every step: the step is a plain function and what it works on.
SystemError RetriedStep(FileSystem& files, SystemError (*step)(void*), void* context);
template <class Step>
SystemError Retried(FileSystem& files, Step step) {
    return RetriedStep(
        files, [](void* s) { return (*static_cast<Step*>(s))(); }, &step);
}

// The cause the player reads for an error: the program's own refusal is access denied.
inline SystemError ShownCause(SystemError error) { return error == kTargetRefused ? win32::kAccessDenied : error; }

class RunJournal;

// One target file of an update and the new content staged beside it. Every file it makes, and
// every step that changes a name, goes into the run's journal first; the files it makes carry the
// journal's token in their names ("mg_gra3.mbl.<token>.tmp").
class StagedFile {
public:
    // index: the target's place in the journal's list of targets; name: the target's file name.
    StagedFile(Folder& folder, FileSystem& files, AnsiString name, RunJournal& journal, std::size_t index);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    AnsiString Target() const { return folder_.PathOf(name_); }

    // Checks that the target may be replaced, waiting out a brief lock; writes nothing. Throws
    // EFCreateError(target, why) when it may not.
    void CheckTarget();
    // Writes size bytes, whose CRC-32 is crc32, to a new file beside the target and flushes it
    // (after CheckTarget, which it calls when it was not called). The target is not touched.
    // Throws EFCreateError(target, why) when no file can be made, EWriteError(why) when the write
    // falls short or cannot be flushed.
    void Stage(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc32);
    // After Stage: reads the staged file back from the disk and compares it with what was written,
    // by size and CRC-32. Throws EWriteError::NotKept(target) when the disk gives back other bytes,
    // EWriteError(why) when it cannot be read.
    void ReadBack();
    // Puts the staged content in the target's place, keeping the old file under a backup name (or,
    // with no old file, taking the free name; so too when the old file vanished since the check).
    // Throws EFCreateError(target, why).
    void Commit();

private:
    // Creates a new file under the first free name of the target's name, the token (and a number
    // on a later try) and ".tmp" or ".bak"; throws EFCreateError(target, why) when none can be made.
    std::unique_ptr<NewFile> CreateUnique(bool backup, AnsiString& name, FileIdentity& identity);
    // Commit over the old file. False when the old file has vanished since it was identified.
    bool ReplaceOldFile(const FileIdentity& old, const std::optional<std::uint32_t>& oldCrc);
    // Commit into the free name, through the staged file's own handle.
    void MoveIn();
    template <class Step>
    SystemError Retried(Step step) {
        return engine::Retried(files_, step);
    }

    Folder& folder_;
    FileSystem& files_;
    AnsiString name_;
    RunJournal& journal_;
    std::size_t index_;
    FileIdentity stagedId_;  // as made, with the staged content's size
    std::uint32_t crc32_ = 0;  // of the staged content
    AnsiString staged_;  // the staged file's name
    AnsiString backup_;  // the placeholder's name, then the old file's
    bool checked_ = false;  // CheckTarget passed; what the run made since is in the journal
};

// Commits every staged file in order; the first that fails throws its EFCreateError, and the
// healing that follows puts the set back.
void CommitAll(std::vector<std::unique_ptr<StagedFile>>& staged);

}  // namespace setup::engine
