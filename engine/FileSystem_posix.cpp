// The disk through POSIX calls, every file reached relative to the game folder's descriptor and
// never through a symbolic link: a name swapped for a link, or the folder's path changed
// meanwhile, cannot lead a step elsewhere. The program's names are plain file names; the folder's
// path is a Windows path joined with "\", mapped to "/" here (in UTF-8, the native ANSI code page,
// 0x5C never occurs inside a character).
#include "engine/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/Crc32.h"
#include "engine/JournalStore.h"
#include "engine/PosixFiles.h"

namespace setup::engine {
namespace {

using posix::FromErrno;
using posix::WriteAll;

SystemError Result(bool succeeded) { return succeeded ? win32::kNoError : FromErrno(errno); }

SystemError IdentityOf(int fd, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return FromErrno(errno);
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    return win32::kNoError;
}

// Whether the name in the folder still holds the file open as fd: POSIX renames and deletes by
// name only, so the check comes right before the step (the Windows side acts through the handle).
bool NameHolds(int folder, const std::string& name, int fd) {
    struct stat byName {
    }, byHandle{};
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byHandle) == 0 &&
           byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
}

// Renames within the folder, never over a file that has the new name: renameat2's no-replace, or a
// link where the file system has no such rename.
SystemError RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return win32::kNoError;
    if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return FromErrno(errno);
    ::unlinkat(folder, from.c_str(), 0);
    return win32::kNoError;
}

class PosixExisting final : public ExistingFile {
public:
    PosixExisting(int fd, int folder, std::string name) : fd_(fd), folder_(folder), name_(std::move(name)) {}
    ~PosixExisting() override { ::close(fd_); }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(fd_, identity); }

    SystemError RenameTo(const AnsiString& to) override {
        if (!NameHolds(folder_, name_, fd_)) return win32::kFileNotFound;
        if (const SystemError error = RenameNoReplace(folder_, name_, to); error != win32::kNoError) return error;
        ::fsync(folder_);
        name_ = to;
        return win32::kNoError;
    }

    SystemError Delete() override {
        if (!NameHolds(folder_, name_, fd_)) return win32::kFileNotFound;
        if (::unlinkat(folder_, name_.c_str(), 0) != 0) return FromErrno(errno);
        ::fsync(folder_);
        return win32::kNoError;
    }

    SystemError Checksum(std::uint32_t& crc32) override {
        std::vector<std::uint8_t> buffer(1 << 20);
        crc32 = 0;
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return FromErrno(errno);
            if (n == 0) return win32::kNoError;
            crc32 = Crc32(buffer.data(), static_cast<std::size_t>(n), crc32);
            at += n;
        }
    }

private:
    int fd_;
    int folder_;
    std::string name_;
};

// Reads with O_DIRECT, past the page cache, where the file system allows it (tmpfs does not);
// otherwise drops the file's cached pages first, which the flush made clean, and reads through the
// cache. An O_DIRECT read must start on a block, so the reader never reads again after the short
// read that reached the file's end.
class PosixReader final : public FileReader {
public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    PosixReader(int fd, bool direct) : fd_(fd), direct_(direct) {
        buffer_ = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kBufferSize));
    }
    ~PosixReader() override {
        ::close(fd_);
        std::free(buffer_);
    }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(fd_, identity); }

    SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) override {
        count = 0;
        if (offset_ >= size || ended_) return win32::kNoError;
        if (buffer_ == nullptr) return win32::kGenFailure;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, kBufferSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EINVAL && direct_ && offset_ == 0) {
                // The volume refuses unbuffered reads after all: read it through the cache.
                ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_DIRECT);
                ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
                direct_ = false;
                continue;
            }
            if (n < 0) return FromErrno(errno);
            ended_ = static_cast<std::size_t>(n) < kBufferSize;
            bytes = buffer_;
            count = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - offset_));
            offset_ += count;
            return win32::kNoError;
        }
    }

private:
    int fd_;
    bool direct_;
    bool ended_ = false;
    std::uint8_t* buffer_ = nullptr;
    std::uint64_t offset_ = 0;
};

class PosixFile final : public NewFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { Close(); }

    SystemError Write(const std::uint8_t* bytes, std::size_t count) override { return WriteAll(fd_, bytes, count); }
    SystemError Flush() override { return Result(::fsync(fd_) == 0); }
    SystemError Identify(FileIdentity& identity) override { return IdentityOf(fd_, identity); }
    SystemError Close() override {
        if (fd_ < 0) return win32::kNoError;
        const SystemError closed = Result(::close(fd_) == 0);
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

class PosixFolder final : public Folder {
public:
    PosixFolder(AnsiString path, AnsiString key, int fd) : Folder(std::move(path), std::move(key), true), fd_(fd) {}
    ~PosixFolder() override { ::close(fd_); }

    SystemError CheckReplaceable(const AnsiString& name) override {
        struct stat status {};
        if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT || errno == ENOTDIR ? win32::kNoError : FromErrno(errno);
        if (!S_ISREG(status.st_mode)) return kTargetRefused;
        // No owner write bit is the read-only attribute of this side (root would write anyway).
        if ((status.st_mode & S_IWUSR) == 0) return kTargetRefused;
        return Result(::faccessat(fd_, name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) == 0);
    }

    SystemError CreateNew(const AnsiString& name, std::unique_ptr<NewFile>& file) override {
        const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return FromErrno(errno);
        file = std::make_unique<PosixFile>(fd);
        return win32::kNoError;
    }

    // The old file to the backup name (over the placeholder), then the new one into its place;
    // should the second step fail, the old file goes back. The outcomes are ReplaceFile's.
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        struct stat old {};
        if (::fstatat(fd_, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) return FromErrno(errno);
        if (::renameat(fd_, target.c_str(), fd_, backup.c_str()) != 0) return FromErrno(errno);
        if (::renameat(fd_, replacement.c_str(), fd_, target.c_str()) != 0)
            return ::renameat(fd_, backup.c_str(), fd_, target.c_str()) == 0 ? win32::kUnableToMoveReplacement
                                                                             : win32::kUnableToMoveReplacement2;
        ::fchmodat(fd_, target.c_str(), old.st_mode & 07777, 0);  // the target keeps its permissions
        ::fsync(fd_);
        return win32::kNoError;
    }

    SystemError OpenExisting(const AnsiString& name, std::unique_ptr<ExistingFile>& file) override {
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ELOOP ? kTargetRefused : FromErrno(errno);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return kTargetRefused;
        }
        file = std::make_unique<PosixExisting>(fd, fd_, name);
        return win32::kNoError;
    }

    SystemError OpenReadBack(const AnsiString& name, std::unique_ptr<FileReader>& reader) override {
        bool direct = true;
        int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECT | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EINVAL) {
            direct = false;
            fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
        if (fd < 0) return errno == ELOOP ? kTargetRefused : FromErrno(errno);
        reader = std::make_unique<PosixReader>(fd, direct);
        return win32::kNoError;
    }

    // A file system that cannot flush a folder makes no such promise at all.
    SystemError Flush() override { return ::fsync(fd_) == 0 || errno == EINVAL ? win32::kNoError : FromErrno(errno); }

    SystemError FreeSpace(std::uint64_t& freeBytes, AnsiString& volume) override {
        struct statvfs status {};
        if (::fstatvfs(fd_, &status) != 0) return FromErrno(errno);
        freeBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
        volume = Path();
        return win32::kNoError;
    }

private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    SystemError OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) override {
        std::string native = path;
        std::replace(native.begin(), native.end(), '\\', '/');
        const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno == ENOTDIR ? kTargetRefused : FromErrno(errno);
        FileIdentity identity;
        if (const SystemError error = IdentityOf(fd, identity); error != win32::kNoError) {
            ::close(fd);
            return error;
        }
        folder = std::make_unique<PosixFolder>(path, FolderKey(identity.volume, identity.file), fd);
        return win32::kNoError;
    }

    JournalStore& Journals() override { return SystemJournals(); }

    void Pause(unsigned milliseconds) override {
        timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static PosixFileSystem disk;
    return disk;
}

}  // namespace setup::engine
