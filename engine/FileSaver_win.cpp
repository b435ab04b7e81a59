// The disk through the Win32 ANSI file functions.
#include "engine/FileSaver.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <vector>

#include "base/ScopedWin.h"
#include "engine/JournalStore.h"

namespace setup::engine {
namespace {

SystemError LastError(BOOL succeeded) { return succeeded ? win32::kNoError : GetLastError(); }

SystemError IdentityOf(HANDLE handle, FileIdentity& identity, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return GetLastError();
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    identity.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    if (attributes) *attributes = info.dwFileAttributes;
    return win32::kNoError;
}

// A file checked and then renamed or deleted through the handle that was checked.
class Win32Existing final : public ExistingFile {
public:
    explicit Win32Existing(ScopedFile file) : file_(std::move(file)) {}

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(file_.Get(), identity); }

    SystemError RenameTo(const AnsiString& path) override {
        const std::wstring name = AnsiToWide(path);
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
        return LastError(
            SetFileInformationByHandle(file_.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())));
    }

    SystemError Delete() override {
        FILE_DISPOSITION_INFO disposition{TRUE};
        return LastError(
            SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition, sizeof disposition));
    }

private:
    ScopedFile file_;
};

// The staged file opened for reading, past the system's cache (whole sectors into a page-aligned
// buffer) or through it.
ScopedFile OpenForReading(const AnsiString& path, bool unbuffered) {
    const DWORD flags =
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0);
    return ScopedFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Reads without the system's cache where it can; a volume that refuses that, at the open or at the
// first read, is read through the cache.
class Win32Reader final : public FileReader {
public:
    static constexpr DWORD kBufferSize = 1 << 20;  // a whole number of sectors of any disk

    Win32Reader(ScopedFile file, AnsiString path, bool unbuffered)
        : file_(std::move(file)), path_(std::move(path)), unbuffered_(unbuffered) {
        buffer_ =
            static_cast<std::uint8_t*>(VirtualAlloc(nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~Win32Reader() override {
        if (buffer_) VirtualFree(buffer_, 0, MEM_RELEASE);
    }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(file_.Get(), identity); }

    SystemError Read(const std::uint8_t*& bytes, std::size_t& count) override {
        if (!buffer_) return ERROR_NOT_ENOUGH_MEMORY;
        DWORD read = 0;
        if (!ReadFile(file_.Get(), buffer_, kBufferSize, &read, nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_INVALID_PARAMETER || !unbuffered_ || offset_ != 0) return error;
            // The volume takes no unbuffered reads after all: through the cache, from the start.
            file_ = OpenForReading(path_, false);
            if (!file_) return GetLastError();
            unbuffered_ = false;
            if (!ReadFile(file_.Get(), buffer_, kBufferSize, &read, nullptr)) return GetLastError();
        }
        bytes = buffer_;
        count = read;
        offset_ += read;
        return win32::kNoError;
    }

private:
    ScopedFile file_;
    AnsiString path_;
    bool unbuffered_;
    std::uint8_t* buffer_ = nullptr;
    std::uint64_t offset_ = 0;
};

class Win32File final : public NewFile {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override { Close(); }

    SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
        if (count > std::numeric_limits<DWORD>::max()) return win32::kDiskFull;
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr)) return GetLastError();
        return written == count ? win32::kNoError : win32::kDiskFull;
    }

    SystemError Flush() override { return LastError(FlushFileBuffers(handle_)); }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(handle_, identity); }

    SystemError Close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return win32::kNoError;
        const SystemError error = LastError(CloseHandle(handle_));
        handle_ = INVALID_HANDLE_VALUE;
        return error;
    }

private:
    HANDLE handle_;
};

class Win32FileSystem final : public FileSystem {
public:
    SystemError CheckReplaceable(const AnsiString& path) override {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return IsAbsent(GetLastError()) ? win32::kNoError : GetLastError();
        // Creating a file with normal attributes over a hidden or system one is refused, and
        // replacing by rename would go through a read-only file, which creating over it does not.
        if (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            return kTargetRefused;
        // Open it as the replacement will: with delete access, letting others read, write and
        // delete. A scanner that shares the file lets this pass; a game that holds it open
        // without sharing, or an access right that forbids it, does not.
        const ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return win32::kNoError;
        const DWORD error = GetLastError();
        return IsAbsent(error) ? win32::kNoError : error;
    }

    bool Exists(const AnsiString& path) override { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return GetLastError();
        file = std::make_unique<Win32File>(handle);
        return win32::kNoError;
    }

    // No flags: REPLACEFILE_WRITE_THROUGH is documented as not supported. The new content is on
    // the disk already, flushed with FlushFileBuffers when it was staged.
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        return LastError(ReplaceFileA(target.c_str(), replacement.c_str(), backup.c_str(), 0, nullptr, nullptr));
    }

    SystemError Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
        return LastError(MoveFileExA(from.c_str(), to.c_str(), flags));
    }

    SystemError Copy(const AnsiString& from, const AnsiString& to) override {
        return LastError(CopyFileA(from.c_str(), to.c_str(), FALSE));
    }

    SystemError Remove(const AnsiString& path) override { return LastError(DeleteFileA(path.c_str())); }

    SystemError FreeSpace(const AnsiString& folder, std::uint64_t& freeBytes, AnsiString& volume) override {
        ULARGE_INTEGER available{};
        if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return GetLastError();
        freeBytes = available.QuadPart;
        // The volume's root ("D:\", or a folder where a volume is mounted), as the player knows it.
        char root[MAX_PATH + 1] = {};
        volume = GetVolumePathNameA(folder.c_str(), root, sizeof root) ? AnsiString(root) : folder;
        return win32::kNoError;
    }

    // FILE_FLAG_OPEN_REPARSE_POINT: a link or junction is opened itself, never what it points to,
    // and then refused.
    SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) override {
        ScopedFile handle(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle) return GetLastError();
        FileIdentity identity;
        DWORD attributes = 0;
        if (const SystemError error = IdentityOf(handle.Get(), identity, &attributes); error != win32::kNoError)
            return error;
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return kTargetRefused;
        file = std::make_unique<Win32Existing>(std::move(handle));
        return win32::kNoError;
    }

    SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) override {
        bool unbuffered = true;
        ScopedFile file = OpenForReading(path, true);
        if (!file && GetLastError() == ERROR_INVALID_PARAMETER) {
            unbuffered = false;
            file = OpenForReading(path, false);
        }
        if (!file) return GetLastError();
        reader = std::make_unique<Win32Reader>(std::move(file), path, unbuffered);
        return win32::kNoError;
    }

    // A folder opened for writing flushes like a file: NTFS then commits its log up to now.
    SystemError FlushFolder(const AnsiString& folder) override {
        const ScopedFile handle(CreateFileA(folder.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle) return GetLastError();
        if (FlushFileBuffers(handle.Get())) return win32::kNoError;
        // A volume that cannot flush a folder (a network share may not) makes no such promise at
        // all: there is nothing more to wait for, and refusing would stop every later update.
        const DWORD error = GetLastError();
        return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED
                   ? win32::kNoError
                   : error;
    }

    JournalStore& Journals() override { return SystemJournals(); }

    void Pause(unsigned milliseconds) override { Sleep(milliseconds); }

private:
    // Nothing there yet (the file, or its folder, which creating the stage then reports).
    static bool IsAbsent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static Win32FileSystem disk;
    return disk;
}

}  // namespace setup::engine
