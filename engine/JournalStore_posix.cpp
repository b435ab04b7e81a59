// The journals natively: one file per game folder in a folder of the system's temporary folder,
// "<folder key>.journal", held with an exclusive lock on "<folder key>.lock" beside it, appended to
// and flushed record by record. The system lets go of the lock when the process ends however it
// ends, so a run cut off leaves its journal free for the next.
#include "engine/JournalStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <random>

#include "engine/PosixFiles.h"

namespace setup::engine {
namespace {

using posix::FromErrno;

// The whole of bytes on the disk.
SystemError WriteAndFlush(int fd, const std::string& bytes) {
    const SystemError error = posix::WriteAll(fd, bytes.data(), bytes.size());
    if (error != win32::kNoError) return error;
    return ::fsync(fd) == 0 ? win32::kNoError : FromErrno(errno);
}

class FileSlot final : public JournalSlot {
public:
    FileSlot(int lock, std::string path) : lock_(lock), path_(std::move(path)) {}
    ~FileSlot() override { ::close(lock_); }  // lets the lock go

    SystemError Read(std::string& bytes) override {
        bytes.clear();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? win32::kNoError : FromErrno(errno);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        const SystemError error = n < 0 ? FromErrno(errno) : win32::kNoError;
        ::close(fd);
        return error;
    }

    SystemError Append(const std::string& bytes) override {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return FromErrno(errno);
        const SystemError error = WriteAndFlush(fd, bytes);
        ::close(fd);
        posix::SyncFolderOf(path_);
        return error;
    }

    // A new file renamed over the old one: the journal is the old one or the new one, never a mix.
    SystemError Remove() override {
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return FromErrno(errno);
        posix::SyncFolderOf(path_);
        return win32::kNoError;
    }

    SystemError Rewrite(const std::string& bytes) override {
        const std::string fresh = path_ + ".new";
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return FromErrno(errno);
        SystemError error = WriteAndFlush(fd, bytes);
        ::close(fd);
        if (error == win32::kNoError && ::rename(fresh.c_str(), path_.c_str()) != 0) error = FromErrno(errno);
        if (error != win32::kNoError) ::unlink(fresh.c_str());
        posix::SyncFolderOf(path_);
        return error;
    }

private:
    int lock_;
    std::string path_;
};

class FolderJournals final : public JournalStore {
public:
    SystemError Hold(const AnsiString& folderKey, std::unique_ptr<JournalSlot>& slot) override {
        if (!IsFolderKey(folderKey)) return FromErrno(EINVAL);
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/setup-journals";
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FromErrno(errno);
        const std::string path = folder + "/" + folderKey;
        const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) return FromErrno(errno);
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            ::close(lock);
            return cause == EWOULDBLOCK ? kAnotherUpdateRuns : FromErrno(cause);
        }
        slot = std::make_unique<FileSlot>(lock, path + ".journal");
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
