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

#include "base/TextCodec.h"

namespace setup::engine {

// A file open for writing; closed when destroyed if Close was not called.
class NewFile {
public:
    virtual ~NewFile() = default;
    // Writes with one call; returns the number of bytes written, fewer when the write fails.
    virtual std::size_t Write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Pushes what was written to the disk.
    virtual bool Flush() = 0;
    virtual bool Close() = 0;
};

class FileSystem {
public:
    enum class Created { Ok, NameTaken, Failed };

    virtual ~FileSystem() = default;
    // False when path names something the program must not replace, which creating the file over
    // it (read and write, no sharing, normal attributes) would refuse: a folder, a read-only,
    // hidden or system file, a file open elsewhere, a file it may not write. True when it is a
    // file that may be replaced, or when there is nothing there.
    virtual bool MayReplace(const AnsiString& path) = 0;
    // Whether anything of that name exists.
    virtual bool Exists(const AnsiString& path) = 0;
    // Creates path for writing only if nothing of that name exists (CREATE_NEW), without sharing.
    virtual Created CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) = 0;
    // Puts replacement in the place of target, which keeps its attributes and security, and
    // moves target's old file to backup (replacing the placeholder there); writes through. On
    // false target still holds its old file.
    virtual bool Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) = 0;
    // Renames from to to, replacing a file there only when replaceExisting; writes through.
    virtual bool Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) = 0;
    // Copies from's content over to, creating or replacing it.
    virtual bool Copy(const AnsiString& from, const AnsiString& to) = 0;
    virtual bool Remove(const AnsiString& path) = 0;
};

// The real disk.
FileSystem& DiskFileSystem();

// One target file of an update and the new content staged beside it.
class StagedFile {
public:
    StagedFile(FileSystem& files, AnsiString target);
    // Removes what it made and still holds: the temporary file, a backup placeholder, a backup
    // whose target has been put back. Never the target or the user's files.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const AnsiString& Target() const { return target_; }

    // Writes size bytes to a new temporary file beside the target and flushes it. The target is
    // not touched. Throws EFCreateError(target) when the target may not be replaced or no
    // temporary file can be made, EWriteError when the write falls short or cannot be flushed.
    void Stage(const std::uint8_t* bytes, std::size_t size);
    // Puts the staged content in the target's place, keeping the old file as a backup (or, with
    // no old file, taking the free name). Throws EFCreateError(target), with the target as it was.
    void Commit();
    // After Commit: gives the target its old content back (or removes it when there was none).
    // Should the old content not go back, it stays in the backup file.
    void RollBack();
    // After every file of the set is committed: the backup is no longer needed.
    void Finish();

private:
    // Creates a new file under the first free name of the target's name, a number and ".tmp" or
    // ".bak"; null, name empty, when none can be made.
    std::unique_ptr<NewFile> CreateUnique(bool backup, AnsiString& name);

    FileSystem& files_;
    AnsiString target_;
    AnsiString temporary_;  // the staged content until Commit takes it
    AnsiString backup_;  // the placeholder, then the old target after Commit
    bool hadTarget_ = false;
    bool committed_ = false;
};

// Commits every staged file in order; when one fails, rolls back those already committed, in
// reverse order, and rethrows its EFCreateError. On success the backups are removed.
void CommitAll(std::vector<std::unique_ptr<StagedFile>>& staged);

// One file alone: staged, then committed.
void SaveFile(const AnsiString& path, const std::uint8_t* bytes, std::size_t size,
              FileSystem& files = DiskFileSystem());

}  // namespace setup::engine
