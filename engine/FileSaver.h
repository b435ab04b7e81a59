// Writing the game's files so that the folder never holds a half-written file or a mixed set.
//
// Each new file is staged first: its content goes to a temporary file beside the target, under a
// name that existed nowhere in the folder, and is flushed to the disk. Only when every file of the
// set is staged are the targets replaced, one after the other; each old target is kept under a
// backup name of its own until the whole set is in place, so that a failure at the second
// replacement can put the first one back. Files the program did not create are never overwritten
// or removed: a user's own "mg_gra3.mbl.tmp" stays where it is.
//
// The file operations sit behind FileSystem, so that tests can make any step fail on a real disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/SystemError.h"
#include "base/TextCodec.h"

namespace setup::engine {

class JournalStore;

// What a file is, whatever name it has now: its volume and its number there, and its size. A
// rename keeps it; a copy or another file put under the name does not.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    bool SameFile(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file open for writing; closed when destroyed if Close was not called. Each call gives
// win32::kNoError or the Win32 error of the call that failed.
class NewFile {
public:
    virtual ~NewFile() = default;
    // Writes all count bytes with one call; a short write that reports no error is a full disk.
    virtual SystemError Write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Pushes what was written to the disk.
    virtual SystemError Flush() = 0;
    virtual SystemError Close() = 0;
    virtual SystemError Identify(FileIdentity& identity) = 0;
};

// A file opened where it lies, without following a link or junction, so that it is checked and
// then renamed or deleted through this very handle: another file put under its name meanwhile is
// never the one that moves.
class ExistingFile {
public:
    virtual ~ExistingFile() = default;
    virtual SystemError Identify(FileIdentity& identity) = 0;
    // Gives the file the name path, never over a file that has it.
    virtual SystemError RenameTo(const AnsiString& path) = 0;
    virtual SystemError Delete() = 0;
};

// A file read back from the disk itself, past the system's cache where the volume allows it.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual SystemError Identify(FileIdentity& identity) = 0;
    // The next bytes of the file, in the reader's own buffer; count 0 at its end.
    virtual SystemError Read(const std::uint8_t*& bytes, std::size_t& count) = 0;
};

// The disk as the saver needs it. Every call that can fail gives win32::kNoError or the Win32
// error of the call that failed (mapped from errno natively), so that the player can be told why.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Whether the target at path may be replaced: kNoError when it is a file that replacing can
    // take away (it opens with delete access, every sharing mode allowed), or when nothing is
    // there. kTargetRefused for a folder, a read-only, hidden or system file; otherwise the
    // open's error, kSharingViolation for a file a running program holds without sharing.
    virtual SystemError CheckReplaceable(const AnsiString& path) = 0;
    // Whether anything of that name exists.
    virtual bool Exists(const AnsiString& path) = 0;
    // Creates path for writing only if nothing of that name exists (CREATE_NEW), without sharing;
    // kFileExists or kAlreadyExists when the name is taken.
    virtual SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) = 0;
    // Puts replacement in the place of target, which keeps its attributes and security, and
    // moves target's old file to backup (replacing the placeholder there). It makes no promise
    // that the renames are on the disk when it returns (ReplaceFile has no write-through mode);
    // the new content is, as the caller flushed the replacement before. The outcomes of a failure
    // are ReplaceFile's: kUnableToMoveReplacement leaves both files where they were;
    // kUnableToMoveReplacement2 leaves the old file under the backup name and the new one under
    // its own; any other error changes nothing, kFileNotFound or kPathNotFound among them when
    // there is no target.
    virtual SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) = 0;
    // Renames from to to, replacing a file there only when replaceExisting; writes through.
    virtual SystemError Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) = 0;
    // Copies from's content over to, creating or replacing it.
    virtual SystemError Copy(const AnsiString& from, const AnsiString& to) = 0;
    virtual SystemError Remove(const AnsiString& path) = 0;
    // The bytes this user may still write on the volume that holds folder, and that volume's
    // root as the player knows it ("D:\").
    virtual SystemError FreeSpace(const AnsiString& folder, std::uint64_t& freeBytes, AnsiString& volume) = 0;
    // Opens what is at path as it is (ExistingFile); kFileNotFound or kPathNotFound when nothing
    // is there, kTargetRefused for a folder, a link or a junction.
    virtual SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) = 0;
    // Opens the file at path for reading back what the disk kept of it.
    virtual SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) = 0;
    // Puts on the disk every change of names and sizes made so far in folder (a flush of the
    // folder: on NTFS that commits the volume's log up to now), before a journal that describes
    // them goes.
    virtual SystemError FlushFolder(const AnsiString& folder) = 0;
    // Where the journals of updates live (engine/JournalStore.h).
    virtual JournalStore& Journals() = 0;
    // Waits between two tries of a step that met a brief lock.
    virtual void Pause(unsigned milliseconds) = 0;
};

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

// CheckReplaceable's answer for a target the program will not replace by its own rule: a folder,
// a read-only, hidden or system file. No wait changes that, so it is not a brief lock; the player
// is told access denied, as creating a file over it would be. Not a Win32 error: bit 29 marks an
// application's own code, which no system call returns.
inline constexpr SystemError kTargetRefused = 0x20000000u | win32::kAccessDenied;

// The real disk.
FileSystem& DiskFileSystem();

class RunJournal;

// One target file of an update and the new content staged beside it. Every file it makes, and
// every step that changes a name, goes into the run's journal first; the files it makes carry the
// journal's token in their names ("mg_gra3.mbl.<token>.tmp").
class StagedFile {
public:
    // index: the target's place in the journal's list of targets.
    StagedFile(FileSystem& files, AnsiString target, RunJournal& journal, std::size_t index);
    // Removes what it made and still holds: the temporary file, a backup placeholder. Never the
    // target, an old file kept under the backup name, or the user's files.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const AnsiString& Target() const { return target_; }

    // Checks that the target may be replaced, waiting out a brief lock; writes nothing. Throws
    // EFCreateError(target, why) when it may not.
    void CheckTarget();
    // Writes size bytes to a new temporary file beside the target and flushes it (after
    // CheckTarget, which it calls when it was not called). The target is not touched. Throws
    // EFCreateError(target, why) when no temporary file can be made, EWriteError(why) when the
    // write falls short or cannot be flushed.
    void Stage(const std::uint8_t* bytes, std::size_t size);
    // After Stage: reads the staged file back from the disk and compares it with what was written,
    // by size and CRC-32. Throws EWriteError::NotKept(target) when the disk gives back other bytes,
    // EWriteError(why) when it cannot be read.
    void ReadBack();
    // Puts the staged content in the target's place, keeping the old file as a backup (or, with
    // no old file, taking the free name; so too when the old file vanished since the check).
    // Throws EFCreateError(target, why), with the target as it was.
    void Commit();
    // After Commit: gives the target its old content back (or removes it when there was none).
    // Should the old content not go back, it stays in the backup file.
    void RollBack();
    // After every file of the set is committed: the backup is no longer needed.
    void Finish();

private:
    // Where the file is in its life, and with it which files are the program's to remove.
    enum class State {
        Unchecked,  // nothing known, nothing made
        Checked,  // the target may be replaced; nothing made
        Staged,  // the new content under temporary_; the target untouched
        Reserved,  // during Commit: the staged file, and the empty placeholder under backup_
        Replaced,  // the new content in the target, the old file under backup_
        Created,  // the new content under the target's name, which was free
        RolledBack,  // the target as it was; nothing of the program's is left
        BackupLeft,  // the old file would not go back: it stays under backup_, for the player
        Finished,  // the new content in the target; nothing of the program's is left
    };

    // Creates a new file under the first free name of the target's name, the token (and a number
    // on a later try) and ".tmp" or ".bak"; throws EFCreateError(target, why) when none can be made.
    std::unique_ptr<NewFile> CreateUnique(bool backup, AnsiString& name, FileIdentity& identity);
    // Commit over an old file. False, with the state Staged again, when the old file has vanished
    // since the check.
    bool ReplaceOldFile();
    SystemError OldTargetIdentity(FileIdentity& identity);
    template <class Step>
    SystemError Retried(Step step) {
        return engine::Retried(files_, step);
    }

    FileSystem& files_;
    AnsiString target_;
    RunJournal& journal_;
    std::size_t index_;
    FileIdentity temporaryId_, backupId_;  // as made; the temporary's size once staged
    std::uint32_t crc32_ = 0;  // of the staged content
    AnsiString temporary_;  // the staged file, from Staged until Commit takes it
    AnsiString backup_;  // the placeholder, then the old file, from Reserved on
    State state_ = State::Unchecked;
    bool hadTarget_ = false;  // found by CheckTarget: Commit replaces an old file
};

// Commits every staged file in order; when one fails, rolls back those already committed, in
// reverse order, and rethrows its EFCreateError. On success the backups are removed.
void CommitAll(std::vector<std::unique_ptr<StagedFile>>& staged);

}  // namespace setup::engine
