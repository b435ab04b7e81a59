// The disk through POSIX calls. The program's paths are Windows paths, joined with "\"; here they
// are mapped to "/" (in UTF-8, the native ANSI code page, 0x5C never occurs inside a character).
#include "engine/FileSaver.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace setup::engine {
namespace {

std::string NativePath(AnsiString path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

class PosixFile final : public NewFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { Close(); }

    // One request; the kernel may split it, so keep going until it is all written or one call
    // fails, as a short write on a regular file means the disk is full.
    std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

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
        if (::stat(native.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
        if (!S_ISREG(status.st_mode)) return false;
        // No owner write bit is the read-only attribute of this side (root would write anyway).
        return (status.st_mode & S_IWUSR) != 0 && ::access(native.c_str(), W_OK) == 0;
    }

    std::unique_ptr<NewFile> Create(const AnsiString& path) override {
        const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }

    bool Replace(const AnsiString& from, const AnsiString& to) override {
        const std::string target = NativePath(to);
        if (::rename(NativePath(from).c_str(), target.c_str()) != 0) return false;
        // The rename itself reaches the disk only with its folder.
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return true;
    }

    void Remove(const AnsiString& path) override { ::unlink(NativePath(path).c_str()); }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static PosixFileSystem disk;
    return disk;
}

}  // namespace setup::engine
