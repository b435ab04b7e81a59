/*
 * Reads drive types and folder entries through the ANSI Win32 calls. FindFirst keeps the system's
 * find handle and a mask of unwanted attribute bits in a heap object, whose address is the handle
 * the caller gets. FindNext casts that address back, and FindClose deletes the object, so a handle
 * is dead after it.
 */
#include <windows.h>

#include <memory>

#include "base/ScopedWin.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder {
namespace {

static_assert(kDriveFixed == DRIVE_FIXED && kAttrDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttrHidden == FILE_ATTRIBUTE_HIDDEN && kAttrSystem == FILE_ATTRIBUTE_SYSTEM &&
              kAttrReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

class Win32SearchPlatform : public SearchPlatform {
public:
    unsigned DriveType(const AnsiString& drive) override { return GetDriveTypeA(drive.c_str()); }

    bool FindFirst(const AnsiString& pattern, std::uint32_t attributes, FindHandle& handle, DirEntry& entry) override {
        WIN32_FIND_DATAA data;
        ScopedFindHandle find(FindFirstFileA(pattern.c_str(), &data));
        if (!find) return false;
        // Only these four bits can exclude an entry: attributes 0x10 gives a mask of 0x0E,
        // kAttrAnyEntry (0x3F) gives 0.
        auto state = std::make_unique<Enumeration>(Enumeration{
            std::move(find), ~attributes & (kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory)});
        // The first entry is already in data, so Next runs only if the mask rejects it. If nothing
        // is left, state still owns the enumeration and frees it on return.
        if ((data.dwFileAttributes & state->excluded) == 0 || Next(*state, data)) {
            // From here the caller owns the object, until FindClose.
            handle = reinterpret_cast<FindHandle>(state.release());
            Take(data, entry);
            return true;
        }
        return false;
    }

    bool FindNext(FindHandle handle, DirEntry& entry) override {
        WIN32_FIND_DATAA data;
        if (!Next(*reinterpret_cast<Enumeration*>(handle), data)) return false;
        Take(data, entry);
        return true;
    }

    void FindClose(FindHandle handle) override { delete reinterpret_cast<Enumeration*>(handle); }

private:
    // A Win32 find handle and the attribute bits whose entries it passes over.
    struct Enumeration {
        ScopedFindHandle find;
        std::uint32_t excluded;
    };

    static bool Next(const Enumeration& e, WIN32_FIND_DATAA& data) {
        do {
            // Any failure counts as the end, not just running out of entries.
            if (!FindNextFileA(e.find.Get(), &data)) return false;
        } while (data.dwFileAttributes & e.excluded);
        return true;
    }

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
