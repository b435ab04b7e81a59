#include <windows.h>

#include "base/Path.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder {
namespace {

static_assert(kDriveFixed == DRIVE_FIXED && kAttrDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttrReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

HANDLE ToHandle(SearchPlatform::FindHandle handle) { return reinterpret_cast<HANDLE>(handle); }

class Win32SearchPlatform : public SearchPlatform {
public:
    unsigned DriveType(const AnsiString& drive) override { return GetDriveTypeA(drive.c_str()); }

    bool FindFirst(const AnsiString& pattern, FindHandle& handle, DirEntry& entry) override {
        WIN32_FIND_DATAA data;
        const HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        handle = reinterpret_cast<FindHandle>(find);
        Take(data, entry);
        return true;
    }

    bool FindNext(FindHandle handle, DirEntry& entry) override {
        WIN32_FIND_DATAA data;
        if (!FindNextFileA(ToHandle(handle), &data)) return false;
        Take(data, entry);
        return true;
    }

    void FindClose(FindHandle handle) override { ::FindClose(ToHandle(handle)); }

    AnsiString FullPath(const AnsiString& path) override { return setup::FullPath(path); }

private:
    static void Take(const WIN32_FIND_DATAA& data, DirEntry& entry) {
        entry.name.assign(data.cFileName);
        entry.attributes = data.dwFileAttributes;
        // The enumeration fills dwReserved0 with the reparse tag only for a reparse point.
        entry.reparseTag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    }
};

}  // namespace

SearchPlatform& SystemSearchPlatform() {
    static Win32SearchPlatform platform;
    return platform;
}

}  // namespace setup::gamefolder
