// The journals natively: one file per game folder in a folder of the system's temporary folder,
// held with an exclusive lock on a file beside it, appended to and flushed record by record.
#include "engine/JournalStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <random>

#include "engine/Crc32.h"

namespace setup::engine {
namespace {

SystemError JournalErrno(int error) {
    switch (error) {
    case ENOENT:
        return win32::kPathNotFound;
    case EACCES:
    case EPERM:
        return win32::kAccessDenied;
    case ENOSPC:
        return win32::kDiskFull;
    case EWOULDBLOCK:
        return win32::kSharingViolation;
    default:
        return win32::kGenFailure;
    }
}

void SyncJournalFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SystemError WriteAndFlush(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? JournalErrno(errno) : win32::kDiskFull;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? win32::kNoError : JournalErrno(errno);
}

class FileSlot final : public JournalSlot {
public:
    FileSlot(int lock, std::string folder, std::string path)
        : lock_(lock), folder_(std::move(folder)), path_(std::move(path)) {}
    ~FileSlot() override { ::close(lock_); }  // lets the lock go

    SystemError Read(std::string& bytes) override {
        bytes.clear();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? win32::kNoError : JournalErrno(errno);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        const SystemError error = n < 0 ? JournalErrno(errno) : win32::kNoError;
        ::close(fd);
        return error;
    }

    SystemError Append(const std::string& bytes) override {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return JournalErrno(errno);
        const SystemError error = WriteAndFlush(fd, bytes);
        ::close(fd);
        SyncJournalFolder(folder_);
        return error;
    }

    // A new file renamed over the old one: the journal is the old one or the new one, never a mix.
    SystemError Rewrite(const std::string& bytes) override {
        if (bytes.empty()) {
            if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return JournalErrno(errno);
            SyncJournalFolder(folder_);
            return win32::kNoError;
        }
        const std::string fresh = path_ + ".new";
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return JournalErrno(errno);
        SystemError error = WriteAndFlush(fd, bytes);
        ::close(fd);
        if (error == win32::kNoError && ::rename(fresh.c_str(), path_.c_str()) != 0) error = JournalErrno(errno);
        if (error != win32::kNoError) ::unlink(fresh.c_str());
        SyncJournalFolder(folder_);
        return error;
    }

private:
    int lock_;
    std::string folder_, path_;
};

class FolderJournals final : public JournalStore {
public:
    SystemError Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) override {
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/setup-journals";
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return JournalErrno(errno);
        const std::string name =
            EightHexDigits(Crc32(reinterpret_cast<const std::uint8_t*>(gameFolder.data()), gameFolder.size()));
        const int lock = ::open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) return JournalErrno(errno);
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            const SystemError error = JournalErrno(errno);
            ::close(lock);
            return error;
        }
        slot = std::make_unique<FileSlot>(lock, folder, folder + "/" + name + ".journal");
        return win32::kNoError;
    }

    AnsiString NewToken() override {
        std::random_device random;
        return EightHexDigits(static_cast<std::uint32_t>(random()));
    }
};

}  // namespace

JournalStore& SystemJournals() {
    static FolderJournals journals;
    return journals;
}

}  // namespace setup::engine
