// The disk as the update needs it: the game folder, opened once, and the files in it, each reached
// by its plain name and checked to be that name in that folder.
//
// A user who can write the game folder may, while SETUP runs as administrator, put a hard link, a
// symbolic link or a junction under any name there, or the folder itself. So nothing here works on
// a path that is spelled again later: the folder is opened and identified at the start (and, on
// Windows, held so that it cannot be renamed or removed meanwhile); each file is opened as itself,
// never through a link, and refused unless the handle's own final path is the folder's and the
// name; it is then identified, renamed within the folder or deleted through that very handle.
// Every call that can fail gives win32::kNoError or the Win32 error of the call that failed
// (mapped from errno natively), so that the player can be told why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
    // The same file with the same size: a file system may give a deleted file's number to the next
    // new one.
    bool Holds(const FileIdentity& other) const { return SameFile(other) && size == other.size; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Nothing under the name: no such file, or no such folder on the way to it.
inline bool IsAbsent(SystemError error) { return error == win32::kFileNotFound || error == win32::kPathNotFound; }

// The answer for what the program will not touch by its own rule: a folder, a link or junction, a
// read-only, hidden or system file, or a file whose handle is not the name in the game folder. No
// wait changes that, so it is not a brief lock; the player is told access denied, as creating a
// file over it would be. Not a Win32 error: bit 29 marks an application's own code, which no system
// call returns.
inline constexpr SystemError kTargetRefused = 0x20000000u | 5u;

// A file the program made, open for writing; closed when destroyed if Close was not called.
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

// A file opened where it lies, checked, and then renamed or deleted through this very handle:
// another file put under its name meanwhile is never the one that moves.
class ExistingFile {
public:
    virtual ~ExistingFile() = default;
    virtual SystemError Identify(FileIdentity& identity) = 0;
    // Gives the file the plain name in the game folder, never over a file that has it.
    virtual SystemError RenameTo(const AnsiString& name) = 0;
    virtual SystemError Delete() = 0;
    // The CRC-32 of the file's whole content: what tells a file where renames renumber files
    // (Folder::RenamesKeepNumbers).
    virtual SystemError Checksum(std::uint32_t& crc32) = 0;
};

// A file read back from the disk itself, past the system's cache where the volume allows it.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual SystemError Identify(FileIdentity& identity) = 0;
    // The next bytes of the file, in the reader's own buffer; count 0 at its end. Reads no further
    // than size bytes in all.
    virtual SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) = 0;
};

// The game folder, opened for one update. Names are plain file names in it.
class Folder {
public:
    virtual ~Folder() = default;
    // The folder as the caller spelled it, ending in "\": what the player reads.
    const AnsiString& Path() const { return path_; }
    AnsiString PathOf(const AnsiString& name) const { return path_ + name; }
    // The folder itself, whatever its spelling (letter case, 8.3 names, another drive letter or a
    // share that reaches it): its volume and number, sixteen hexadecimal digits each, "V.F".
    const AnsiString& Key() const { return key_; }
    // Whether a rename keeps a file's number (NTFS, and every native file system), or may give it
    // another (FAT32, exFAT, where the number comes from where the name's entry lies): there a
    // file the run renamed is known by its size and content instead.
    bool RenamesKeepNumbers() const { return renamesKeepNumbers_; }

    // Whether the target name may be replaced: kNoError when it is a file that replacing can take
    // away (it opens with delete access, every sharing mode allowed), or when nothing is there;
    // kTargetRefused by the program's rule; otherwise the open's error, kSharingViolation for a
    // file a running program holds without sharing.
    virtual SystemError CheckReplaceable(const AnsiString& name) = 0;
    // Creates the name for writing only if nothing has it (CREATE_NEW), without sharing;
    // kFileExists or kAlreadyExists when the name is taken.
    virtual SystemError CreateNew(const AnsiString& name, std::unique_ptr<NewFile>& file) = 0;
    // Puts replacement in the place of target, which keeps its attributes and security, and moves
    // target's old file to backup (over the placeholder there). It makes no promise that the
    // renames are on the disk when it returns (ReplaceFile has no write-through mode); the new
    // content is, as the caller flushed the replacement before. The outcomes of a failure are
    // ReplaceFile's: kUnableToMoveReplacement leaves both files where they were;
    // kUnableToMoveReplacement2 leaves the old file under the backup name and the new one under its
    // own; any other error changes nothing, kFileNotFound or kPathNotFound among them when there is
    // no target.
    virtual SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) = 0;
    // Opens what the name holds as it is; kFileNotFound or kPathNotFound when nothing is there,
    // kTargetRefused for a folder, a link or a junction, or a file that is not that name here.
    virtual SystemError OpenExisting(const AnsiString& name, std::unique_ptr<ExistingFile>& file) = 0;
    // Opens the file for reading back what the disk kept of it.
    virtual SystemError OpenReadBack(const AnsiString& name, std::unique_ptr<FileReader>& reader) = 0;
    // Puts on the disk every change of names and sizes made so far in the folder (on NTFS that
    // commits the volume's log up to now), before a journal that describes them goes. A volume
    // that cannot flush a folder makes no such promise, and counts as flushed.
    virtual SystemError Flush() = 0;
    // The bytes this user may still write on the folder's volume, and that volume's root as the
    // player knows it ("D:\").
    virtual SystemError FreeSpace(std::uint64_t& freeBytes, AnsiString& volume) = 0;

protected:
    Folder(AnsiString path, AnsiString key, bool renamesKeepNumbers)
        : path_(std::move(path)), key_(std::move(key)), renamesKeepNumbers_(renamesKeepNumbers) {}

private:
    AnsiString path_, key_;
    bool renamesKeepNumbers_;
};

// The folder's identity as Key() spells it.
AnsiString FolderKey(std::uint64_t volume, std::uint64_t file);

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens the folder at path (ending in "\") for the update; kPathNotFound or
    // kFileNotFound when it is not there, kTargetRefused when it is not a folder.
    virtual SystemError OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) = 0;
    // Where the journals of updates live (engine/JournalStore.h).
    virtual JournalStore& Journals() = 0;
    // Waits between two tries of a step that met a brief lock.
    virtual void Pause(unsigned milliseconds) = 0;
};

// The real disk.
FileSystem& DiskFileSystem();

}  // namespace setup::engine
