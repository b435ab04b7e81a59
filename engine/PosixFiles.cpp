#include "engine/PosixFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace setup::engine::posix {

SystemError FromErrno(int error) {
    switch (error) {
    case 0:
        return win32::kNoError;
    case ENOENT:
    case ENOTDIR:
        return win32::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return win32::kAccessDenied;
    case EROFS:
        return win32::kWriteProtect;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:  // a lock another process holds
        return win32::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return win32::kDiskFull;
    case EEXIST:
        return win32::kFileExists;
    default:
        return win32::kGenFailure;
    }
}

void SyncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SystemError WriteAll(int fd, const void* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno);
        if (n == 0) return win32::kDiskFull;
        done += static_cast<std::size_t>(n);
    }
    return win32::kNoError;
}

}  // namespace setup::engine::posix
