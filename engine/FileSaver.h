// Saving a whole file so that the old file survives every failure.
//
// Writing over a game file in place would leave it truncated when the disk fills halfway. Instead
// the content goes to a temporary file beside the target, is flushed to the disk, and then takes
// the target's place in one step. Until that step the target keeps its old bytes; after a failure
// the temporary file is removed.
//
// The few file operations this needs sit behind FileSystem, so that tests can make a write fall
// short or a step fail on a real disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "toolkit/TextCodec.h"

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
    virtual ~FileSystem() = default;
    // False when path names something that may not be replaced now, which the program would fail
    // to create over: a folder, a read-only file, a file open elsewhere, a file it may not write.
    // True when it is a file that may be replaced, or when there is nothing there.
    virtual bool MayReplace(const AnsiString& path) = 0;
    // Creates path (replacing a file there) for writing, without sharing; null on failure.
    virtual std::unique_ptr<NewFile> Create(const AnsiString& path) = 0;
    // Puts from in the place of to in one step, replacing to; writes through to the disk.
    virtual bool Replace(const AnsiString& from, const AnsiString& to) = 0;
    virtual void Remove(const AnsiString& path) = 0;
};

// The real disk.
FileSystem& DiskFileSystem();

// The name of the temporary file that SaveFile writes beside path.
AnsiString TemporaryPathFor(const AnsiString& path);

// Makes the file at path hold exactly size bytes from bytes, creating or replacing it.
// Throws EFCreateError(path) when the file cannot be created or replaced, EWriteError when the
// write falls short or cannot be flushed; in both cases the file at path is as it was and the
// temporary file is gone.
void SaveFile(const AnsiString& path, const std::uint8_t* bytes, std::size_t size,
              FileSystem& files = DiskFileSystem());

}  // namespace setup::engine
