// The disk through the Win32 ANSI file functions.
#include "engine/FileSaver.h"

#include <windows.h>

#include "base/ScopedWin.h"

#include <limits>

namespace setup::engine {
namespace {

class Win32File final : public NewFile {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override { Close(); }

    std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
        if (count > std::numeric_limits<DWORD>::max()) return 0;
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr)) return 0;
        return written;
    }

    bool Flush() override { return FlushFileBuffers(handle_) != FALSE; }

    bool Close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        const bool closed = CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

class Win32FileSystem final : public FileSystem {
public:
    bool MayReplace(const AnsiString& path) override {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return IsAbsent(GetLastError());
        // Creating a file with normal attributes over a hidden or system one is refused, and
        // replacing by rename would go through a read-only file, which creating over it does not.
        if (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            return false;
        // Open it as the program's own write would: read and write, no sharing. This fails while
        // any other handle is open on the file, or when writing it is denied.
        const ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        return file || IsAbsent(GetLastError());
    }

    bool Exists(const AnsiString& path) override { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    Created CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::NameTaken : Created::Failed;
        }
        file = std::make_unique<Win32File>(handle);
        return Created::Ok;
    }

    bool Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        if (ReplaceFileA(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH, nullptr,
                         nullptr))
            return true;
        // The old file already went to the backup name but the new one could not follow: the
        // old one goes back, so that the target is as it was.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            MoveFileExA(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        return false;
    }

    bool Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
        return MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE;
    }

    bool Copy(const AnsiString& from, const AnsiString& to) override {
        return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
    }

    bool Remove(const AnsiString& path) override { return DeleteFileA(path.c_str()) != FALSE; }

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
