// The disk through the Win32 ANSI file functions.
#include "engine/FileSaver.h"

#include <windows.h>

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
        // Replacing by rename would go through a read-only file, which creating over it does not.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
        // Open it as the program's own write would: read and write, no sharing. This fails while
        // any other handle is open on the file, or when writing it is denied.
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return IsAbsent(GetLastError());
        CloseHandle(handle);
        return true;
    }

    std::unique_ptr<NewFile> Create(const AnsiString& path) override {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<Win32File>(handle);
    }

    bool Replace(const AnsiString& from, const AnsiString& to) override {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }

    void Remove(const AnsiString& path) override { DeleteFileA(path.c_str()); }

private:
    // Nothing there yet (the file, or its folder, which Create then reports).
    static bool IsAbsent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static Win32FileSystem disk;
    return disk;
}

}  // namespace setup::engine
