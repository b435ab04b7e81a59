// What the search of the fixed drives and the manual choice need from the system: a drive's
// type, the entries of a folder and the process's current folder. Win32 provides them in
// SearchPlatform_win.cpp; tests provide a scripted file system.
#pragma once

#include <cstdint>

#include "base/TextCodec.h"

namespace setup::gamefolder {

// GetDriveTypeA results and Win32 attribute bits (winbase.h, winnt.h).
inline constexpr unsigned kDriveFixed = 3;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;

// One entry of a folder: its long name, its Win32 attribute bits and, for a reparse point, its
// reparse tag where the system reports one (0 otherwise).
struct DirEntry {
    AnsiString name;
    std::uint32_t attributes = 0;
    std::uint32_t reparseTag = 0;
};

class SearchPlatform {
public:
    using FindHandle = std::uintptr_t;

    virtual ~SearchPlatform() = default;

    // GetDriveTypeA of a drive given as its letter and a colon ("C:").
    virtual unsigned DriveType(const AnsiString& drive) = 0;

    // Starts an enumeration of every entry matching pattern ("C:\Games\*.*", or one path),
    // hidden and system ones included, in the order the file system gives them, and reads the
    // first. False, with nothing to close, when the enumeration cannot start or nothing matches.
    virtual bool FindFirst(const AnsiString& pattern, FindHandle& handle, DirEntry& entry) = 0;
    // The next entry; false when there is none left.
    virtual bool FindNext(FindHandle handle, DirEntry& entry) = 0;
    // Ends an enumeration that FindFirst started.
    virtual void FindClose(FindHandle handle) = 0;

    // Makes a path typed in the folder dialog absolute, against the process's current folder
    // (GetFullPathNameA); "" when it cannot.
    virtual AnsiString FullPath(const AnsiString& path) = 0;
};

// The system's operations; natively there are no drives (SearchPlatform_posix.cpp).
SearchPlatform& SystemSearchPlatform();

// Closes an enumeration on every way out of a scope.
class ScopedFind {
public:
    ScopedFind(SearchPlatform& platform, SearchPlatform::FindHandle handle) : platform_(platform), handle_(handle) {}
    ~ScopedFind() { platform_.FindClose(handle_); }
    ScopedFind(const ScopedFind&) = delete;
    ScopedFind& operator=(const ScopedFind&) = delete;

private:
    SearchPlatform& platform_;
    SearchPlatform::FindHandle handle_;
};

}  // namespace setup::gamefolder
