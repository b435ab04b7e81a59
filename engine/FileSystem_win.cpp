// The disk through Win32: the game folder held open, every file reached through its final path and
// checked against it.
#include "engine/FileSystem.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <vector>

#include "base/ScopedWin.h"
#include "engine/Crc32.h"
#include "engine/JournalStore.h"

namespace setup::engine {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

// Where the handle's file really is, every link and junction on the way resolved ("\\?\D:\game\x");
// empty when the system cannot say.
std::wstring FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n);  // n counts the terminating null when the buffer was too small
    }
    return {};
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

class Win32Folder;

// A file checked and then renamed or deleted through the handle that was checked.
class Win32Existing final : public ExistingFile {
public:
    Win32Existing(ScopedFile file, const Win32Folder& folder) : file_(std::move(file)), folder_(folder) {}
    SystemError Identify(FileIdentity& identity) override { return IdentityOf(file_.Get(), identity); }
    SystemError RenameTo(const AnsiString& name) override;
    SystemError Delete() override {
        FILE_DISPOSITION_INFO disposition{TRUE};
        return LastError(
            SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition, sizeof disposition));
    }
    SystemError Checksum(std::uint32_t& crc32) override {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN)) return GetLastError();
        std::vector<std::uint8_t> buffer(1 << 20);
        crc32 = 0;
        for (DWORD read = 0;; crc32 = Crc32(buffer.data(), read, crc32)) {
            if (!ReadFile(file_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
                return GetLastError();
            if (read == 0) return win32::kNoError;
        }
    }

private:
    ScopedFile file_;
    const Win32Folder& folder_;
};

// The staged file opened for reading, past the system's cache (whole sectors into a page-aligned
// buffer) or through it.
ScopedFile OpenForReading(const std::wstring& path, bool unbuffered) {
    const DWORD flags =
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0);
    return ScopedFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Reads without the system's cache where it can; a volume that refuses that, at the open or at the
// first read, is read through the cache. An unbuffered read must start on a sector, so the reader
// never reads again after the short read that reached the file's end.
class Win32Reader final : public FileReader {
public:
    static constexpr DWORD kBufferSize = 1 << 20;  // a whole number of sectors of any disk

    Win32Reader(ScopedFile file, std::wstring path, bool unbuffered)
        : file_(std::move(file)), path_(std::move(path)), unbuffered_(unbuffered) {
        buffer_ =
            static_cast<std::uint8_t*>(VirtualAlloc(nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~Win32Reader() override {
        if (buffer_) VirtualFree(buffer_, 0, MEM_RELEASE);
    }

    SystemError Identify(FileIdentity& identity) override { return IdentityOf(file_.Get(), identity); }

    SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) override {
        count = 0;
        if (offset_ >= size || ended_) return win32::kNoError;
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
        ended_ = read < kBufferSize;
        bytes = buffer_;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(read, size - offset_));
        offset_ += count;
        return win32::kNoError;
    }

private:
    ScopedFile file_;
    std::wstring path_;
    bool unbuffered_;
    bool ended_ = false;
    std::uint8_t* buffer_ = nullptr;
    std::uint64_t offset_ = 0;
};

class Win32File final : public NewFile {
public:
    explicit Win32File(ScopedFile file) : file_(std::move(file)) {}

    SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
        if (count > std::numeric_limits<DWORD>::max()) return win32::kDiskFull;
        DWORD written = 0;
        if (!WriteFile(file_.Get(), bytes, static_cast<DWORD>(count), &written, nullptr)) return GetLastError();
        return written == count ? win32::kNoError : win32::kDiskFull;
    }
    SystemError Flush() override { return LastError(FlushFileBuffers(file_.Get())); }
    SystemError Identify(FileIdentity& identity) override { return IdentityOf(file_.Get(), identity); }
    SystemError Close() override {
        if (!file_) return win32::kNoError;
        return LastError(CloseHandle(file_.Release()));
    }

private:
    ScopedFile file_;
};

// The game folder, held open without delete sharing: while the update runs, nobody can rename it,
// remove it or put a junction in its place. Files are opened through the folder's final path, as
// resolved when it was opened, and each handle's own final path must be that path and the name:
// a link or junction put in the way later (or, under Wine, a Unix symbolic link, which opens as its
// target) is refused, never followed.
class Win32Folder final : public Folder {
public:
    Win32Folder(AnsiString path, AnsiString key, bool renamesKeepNumbers, ScopedFile held, std::wstring final)
        : Folder(std::move(path), std::move(key), renamesKeepNumbers),
          held_(std::move(held)),
          final_(std::move(final)) {}

    std::wstring FullPath(const AnsiString& name) const { return final_ + L"\\" + AnsiToWide(name); }
    // The same in the form the rename takes it (an NT path: "\??\D:\game\x").
    std::wstring NtPath(const AnsiString& name) const { return L"\\??\\" + FullPath(name).substr(4); }
    bool IsHere(HANDLE handle, const AnsiString& name) const { return SamePath(FinalPath(handle), FullPath(name)); }

    SystemError CheckReplaceable(const AnsiString& name) override {
        const std::wstring path = FullPath(name);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return IsAbsent(GetLastError()) ? win32::kNoError : GetLastError();
        // Creating a file with normal attributes over a hidden or system one is refused, and
        // replacing by rename would go through a read-only file, which creating over it does not.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                          FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT))
            return kTargetRefused;
        // Open it as the replacement will: with delete access, letting others read, write and
        // delete. A scanner that shares the file lets this pass; a game that holds it open
        // without sharing, or an access right that forbids it, does not.
        const ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file) return IsAbsent(GetLastError()) ? win32::kNoError : GetLastError();
        return IsHere(file.Get(), name) ? win32::kNoError : kTargetRefused;
    }

    // Made with delete access, so that a file that turns out to lie elsewhere (the folder's path
    // changed under it) is taken away again before a byte is written.
    SystemError CreateNew(const AnsiString& name, std::unique_ptr<NewFile>& file) override {
        ScopedFile handle(CreateFileW(FullPath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) return GetLastError();
        if (!IsHere(handle.Get(), name)) {
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition, sizeof disposition);
            return kTargetRefused;
        }
        file = std::make_unique<Win32File>(std::move(handle));
        return win32::kNoError;
    }

    // No flags: REPLACEFILE_WRITE_THROUGH is documented as not supported. The new content is on
    // the disk already, flushed with FlushFileBuffers when it was staged.
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        return LastError(ReplaceFileW(FullPath(target).c_str(), FullPath(replacement).c_str(), FullPath(backup).c_str(),
                                      0, nullptr, nullptr));
    }

    // FILE_FLAG_OPEN_REPARSE_POINT: a link or junction is opened itself, never what it points to,
    // and then refused.
    SystemError OpenExisting(const AnsiString& name, std::unique_ptr<ExistingFile>& file) override {
        // With the right to read, for the content where it tells a file (RenamesKeepNumbers): a
        // program that shares no reading shares no deletion either, which the open asks for anyway.
        const DWORD access = DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        ScopedFile handle(CreateFileW(FullPath(name).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle) return GetLastError();
        FileIdentity identity;
        DWORD attributes = 0;
        if (const SystemError error = IdentityOf(handle.Get(), identity, &attributes); error != win32::kNoError)
            return error;
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return kTargetRefused;
        if (!IsHere(handle.Get(), name)) return kTargetRefused;
        file = std::make_unique<Win32Existing>(std::move(handle), *this);
        return win32::kNoError;
    }

    SystemError OpenReadBack(const AnsiString& name, std::unique_ptr<FileReader>& reader) override {
        const std::wstring path = FullPath(name);
        bool unbuffered = true;
        ScopedFile file = OpenForReading(path, true);
        if (!file && GetLastError() == ERROR_INVALID_PARAMETER) {
            unbuffered = false;
            file = OpenForReading(path, false);
        }
        if (!file) return GetLastError();
        if (!IsHere(file.Get(), name)) return kTargetRefused;
        reader = std::make_unique<Win32Reader>(std::move(file), path, unbuffered);
        return win32::kNoError;
    }

    // A folder handle that may add files flushes like a file: NTFS then commits its log up to now.
    // The handle is opened anew with that one right (the held one may not add files) and must be
    // the folder held.
    SystemError Flush() override {
        const ScopedFile handle(CreateFileW(final_.c_str(), FILE_ADD_FILE | SYNCHRONIZE, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle) return GetLastError();
        FileIdentity flushed, held;
        if (IdentityOf(handle.Get(), flushed) != win32::kNoError || IdentityOf(held_.Get(), held) != win32::kNoError ||
            !flushed.SameFile(held))
            return kTargetRefused;
        if (FlushFileBuffers(handle.Get())) return win32::kNoError;
        // A volume that cannot flush a folder (a network share may not) makes no such promise at
        // all: there is nothing more to wait for, and refusing would stop every later update.
        const DWORD error = GetLastError();
        return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED
                   ? win32::kNoError
                   : error;
    }

    SystemError FreeSpace(std::uint64_t& freeBytes, AnsiString& volume) override {
        ULARGE_INTEGER available{};
        if (!GetDiskFreeSpaceExW((final_ + L"\\").c_str(), &available, nullptr, nullptr)) return GetLastError();
        freeBytes = available.QuadPart;
        // The volume's root ("D:\", or a folder where a volume is mounted), as the player knows it.
        char root[MAX_PATH + 1] = {};
        volume = GetVolumePathNameA(Path().c_str(), root, sizeof root) ? AnsiString(root) : Path();
        return win32::kNoError;
    }

private:
    ScopedFile held_;
    std::wstring final_;  // "\\?\D:\game", without a trailing "\"
};

SystemError Win32Existing::RenameTo(const AnsiString& name) {
    const std::wstring path = folder_.NtPath(name);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, path.data(), rename->FileNameLength);
    return LastError(
        SetFileInformationByHandle(file_.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())));
}

// FAT32 and exFAT number a file by where its entry lies in the folder, and a rename to a longer
// name may move the entry; every other volume Windows writes to keeps a file's number.
bool VolumeKeepsNumbers(HANDLE folder) {
    wchar_t system[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH)) return true;
    const std::wstring name = system;
    return name != L"FAT" && name != L"FAT32" && name != L"exFAT" && name != L"vfat";
}

class Win32FileSystem final : public FileSystem {
public:
    SystemError OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) override {
        ScopedFile held(CreateFileW(AnsiToWide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!held) return GetLastError();
        FileIdentity identity;
        DWORD attributes = 0;
        if (const SystemError error = IdentityOf(held.Get(), identity, &attributes); error != win32::kNoError)
            return error;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kTargetRefused;
        std::wstring final = FinalPath(held.Get());
        if (final.size() < 5) return ERROR_PATH_NOT_FOUND;  // the system could not say where it is
        if (final.back() == L'\\') final.pop_back();  // a drive's root
        folder = std::make_unique<Win32Folder>(path, FolderKey(identity.volume, identity.file),
                                               VolumeKeepsNumbers(held.Get()), std::move(held), std::move(final));
        return win32::kNoError;
    }

    JournalStore& Journals() override { return SystemJournals(); }

    void Pause(unsigned milliseconds) override { Sleep(milliseconds); }
};

}  // namespace

FileSystem& DiskFileSystem() {
    static Win32FileSystem disk;
    return disk;
}

}  // namespace setup::engine
