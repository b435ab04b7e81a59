// The disk through the Win32 ANSI file functions.
#include "engine/FileSaver.h"

#include <windows.h>

#include <limits>

#include "base/ScopedWin.h"

namespace setup::engine {
namespace {

SystemError LastError(BOOL succeeded) { return succeeded ? win32::kNoError : GetLastError(); }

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
