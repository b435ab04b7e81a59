// The disk through POSIX calls. The program's paths are Windows paths, joined with "\"; here they
// are mapped to "/" (in UTF-8, the native ANSI code page, 0x5C never occurs inside a character).
#include "engine/FileSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

namespace setup::engine {
namespace {

std::string NativePath(AnsiString path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A rename reaches the disk only with its folder.
void SyncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One request; the kernel may split it, so keep going until it is all written or one call fails,
// as a short write on a regular file means the disk is full.
std::size_t WriteAll(int fd, const void* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

class PosixFile final : public NewFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { Close(); }

    std::size_t Write(const std::uint8_t* bytes, std::size_t count) override { return WriteAll(fd_, bytes, count); }

    bool Flush() override { return ::fsync(fd_) == 0; }

    bool Close() override {
        if (fd_ < 0) return true;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    bool MayReplace(const AnsiString& path) override {
        const std::string native = NativePath(path);
        struct stat status {};
        if (::lstat(native.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
        if (!S_ISREG(status.st_mode)) return false;
        // No owner write bit is the read-only attribute of this side (root would write anyway).
        return (status.st_mode & S_IWUSR) != 0 && ::access(native.c_str(), W_OK) == 0;
    }

    bool Exists(const AnsiString& path) override {
        struct stat status {};
        return ::lstat(NativePath(path).c_str(), &status) == 0;
    }

    Created CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return errno == EEXIST ? Created::NameTaken : Created::Failed;
        file = std::make_unique<PosixFile>(fd);
        return Created::Ok;
    }

    // The old file to the backup name (over the placeholder), then the new one into its place;
    // should the second step fail, the old file goes back.
    bool Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        const std::string to = NativePath(target), from = NativePath(replacement), kept = NativePath(backup);
        struct stat old {};
        if (::stat(to.c_str(), &old) != 0) return false;
        if (::rename(to.c_str(), kept.c_str()) != 0) return false;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            ::rename(kept.c_str(), to.c_str());
            return false;
        }
        ::chmod(to.c_str(), old.st_mode & 07777);  // the target keeps its permissions
        SyncFolderOf(to);
        return true;
    }

    bool Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        const std::string source = NativePath(from), target = NativePath(to);
        if (replaceExisting) {
            if (::rename(source.c_str(), target.c_str()) != 0) return false;
        } else {
            // link fails on an existing name, where rename would replace it.
            if (::link(source.c_str(), target.c_str()) != 0) return false;
            ::unlink(source.c_str());
        }
        SyncFolderOf(target);
        return true;
    }

    bool Copy(const AnsiString& from, const AnsiString& to) override {
        const int in = ::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        const int out = ::open(NativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bool ok = out >= 0;
        char buffer[65536];
        while (ok) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = WriteAll(out, buffer, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
        }
        if (out >= 0) {
            const bool synced = ::fsync(out) == 0;
            ok = ::close(out) == 0 && synced && ok;
        }
        ::close(in);
        return ok;
    }

    bool Remove(const AnsiString& path) override { return ::unlink(NativePath(path).c_str()) == 0; }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static PosixFileSystem disk;
    return disk;
}

}  // namespace setup::engine
