// The disk through POSIX calls. The program's paths are Windows paths, joined with "\"; here they
// are mapped to "/" (in UTF-8, the native ANSI code page, 0x5C never occurs inside a character).
#include "engine/FileSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstdlib>

#include "engine/JournalStore.h"
#include "engine/PosixFiles.h"

namespace setup::engine {
namespace {

using posix::FromErrno;
using posix::SyncFolderOf;
using posix::WriteAll;

SystemError Result(bool succeeded) { return succeeded ? win32::kNoError : FromErrno(errno); }

std::string NativePath(AnsiString path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

SystemError IdentityOf(int fd, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return FromErrno(errno);
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    return win32::kNoError;
}

// Whether the name still holds the file open as fd: POSIX renames and deletes by name only, so
// the check comes right before the step (ReplaceFile's side does it through the handle itself).
bool NameHolds(const std::string& path, int fd) {
    struct stat byName {
    }, byHandle{};
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byHandle) == 0 && byName.st_dev == byHandle.st_dev &&
           byName.st_ino == byHandle.st_ino;
}

class PosixExisting final : public ExistingFile {
public:
    PosixExisting(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixExisting() override { ::close(fd_); }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(fd_, identity); }

    SystemError RenameTo(const AnsiString& to) override {
        const std::string target = NativePath(to);
        if (!NameHolds(path_, fd_)) return win32::kFileNotFound;
        // Never over a file that has the name: renameat2's no-replace, or a link where the file
        // system has no such rename.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
            if (::link(path_.c_str(), target.c_str()) != 0) return FromErrno(errno);
            ::unlink(path_.c_str());
        }
        SyncFolderOf(target);
        path_ = target;
        return win32::kNoError;
    }

    SystemError Delete() override {
        if (!NameHolds(path_, fd_)) return win32::kFileNotFound;
        if (::unlink(path_.c_str()) != 0) return FromErrno(errno);
        SyncFolderOf(path_);
        return win32::kNoError;
    }

private:
    int fd_;
    std::string path_;
};

// Reads with O_DIRECT, past the page cache, where the file system allows it (tmpfs does not);
// otherwise drops the file's cached pages first, which the flush made clean, and reads through the
// cache.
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

    SystemError Read(const std::uint8_t*& bytes, std::size_t& count) override {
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
            bytes = buffer_;
            count = static_cast<std::size_t>(n);
            offset_ += count;
            return win32::kNoError;
        }
    }

private:
    int fd_;
    bool direct_;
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

class PosixFileSystem final : public FileSystem {
public:
    SystemError CheckReplaceable(const AnsiString& path) override {
        const std::string native = NativePath(path);
        struct stat status {};
        if (::lstat(native.c_str(), &status) != 0)
            return errno == ENOENT || errno == ENOTDIR ? win32::kNoError : FromErrno(errno);
        if (!S_ISREG(status.st_mode)) return kTargetRefused;
        // No owner write bit is the read-only attribute of this side (root would write anyway).
        if ((status.st_mode & S_IWUSR) == 0) return kTargetRefused;
        return Result(::access(native.c_str(), W_OK) == 0);
    }

    bool Exists(const AnsiString& path) override {
        struct stat status {};
        return ::lstat(NativePath(path).c_str(), &status) == 0;
    }

    SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return FromErrno(errno);
        file = std::make_unique<PosixFile>(fd);
        return win32::kNoError;
    }

    // The old file to the backup name (over the placeholder), then the new one into its place;
    // should the second step fail, the old file goes back. The outcomes are ReplaceFile's.
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        const std::string to = NativePath(target), from = NativePath(replacement), kept = NativePath(backup);
        struct stat old {};
        if (::stat(to.c_str(), &old) != 0) return FromErrno(errno);
        if (::rename(to.c_str(), kept.c_str()) != 0) return FromErrno(errno);
        if (::rename(from.c_str(), to.c_str()) != 0)
            return ::rename(kept.c_str(), to.c_str()) == 0 ? win32::kUnableToMoveReplacement
                                                           : win32::kUnableToMoveReplacement2;
        ::chmod(to.c_str(), old.st_mode & 07777);  // the target keeps its permissions
        SyncFolderOf(to);
        return win32::kNoError;
    }

    SystemError Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        const std::string source = NativePath(from), target = NativePath(to);
        if (replaceExisting) {
            if (::rename(source.c_str(), target.c_str()) != 0) return FromErrno(errno);
        } else {
            // link fails on an existing name, where rename would replace it.
            if (::link(source.c_str(), target.c_str()) != 0) return FromErrno(errno);
            ::unlink(source.c_str());
        }
        SyncFolderOf(target);
        return win32::kNoError;
    }

    SystemError Copy(const AnsiString& from, const AnsiString& to) override {
        const int in = ::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return FromErrno(errno);
        const int out = ::open(NativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        SystemError error = out >= 0 ? win32::kNoError : FromErrno(errno);
        char buffer[65536];
        while (error == win32::kNoError) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) error = FromErrno(errno);
                break;
            }
            error = WriteAll(out, buffer, static_cast<std::size_t>(n));
        }
        if (out >= 0) {
            const SystemError synced = Result(::fsync(out) == 0);
            const SystemError closed = Result(::close(out) == 0);
            if (error == win32::kNoError) error = synced != win32::kNoError ? synced : closed;
        }
        ::close(in);
        return error;
    }

    SystemError Remove(const AnsiString& path) override { return Result(::unlink(NativePath(path).c_str()) == 0); }

    SystemError FreeSpace(const AnsiString& folder, std::uint64_t& freeBytes, AnsiString& volume) override {
        struct statvfs status {};
        if (::statvfs(NativePath(folder).c_str(), &status) != 0) return FromErrno(errno);
        freeBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
        volume = folder;
        return win32::kNoError;
    }

    SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) override {
        const std::string native = NativePath(path);
        const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ELOOP ? kTargetRefused : FromErrno(errno);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return kTargetRefused;
        }
        file = std::make_unique<PosixExisting>(fd, native);
        return win32::kNoError;
    }

    SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) override {
        const std::string native = NativePath(path);
        bool direct = true;
        int fd = ::open(native.c_str(), O_RDONLY | O_DIRECT | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EINVAL) {
            direct = false;
            fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
        if (fd < 0) return FromErrno(errno);
        reader = std::make_unique<PosixReader>(fd, direct);
        return win32::kNoError;
    }

    SystemError FlushFolder(const AnsiString& folder) override {
        const int fd = ::open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FromErrno(errno);
        // A file system that cannot flush a folder makes no such promise at all.
        const SystemError error = ::fsync(fd) == 0 || errno == EINVAL ? win32::kNoError : FromErrno(errno);
        ::close(fd);
        return error;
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
