// Native build: there are no drives and no current folder. Every drive is missing, nothing can
// be enumerated and no path made absolute, so a search finds nothing and no folder chosen by hand
// is taken; the tests pass a scripted file system.
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder {
namespace {

class NoDrives : public SearchPlatform {
public:
    unsigned DriveType(const AnsiString&) override { return kDriveNoRootDir; }
    bool FindFirst(const AnsiString&, FindHandle&, DirEntry&) override { return false; }
    bool FindNext(FindHandle, DirEntry&) override { return false; }
    void FindClose(FindHandle) override {}
    AnsiString FullPath(const AnsiString&) override { return ""; }

private:
    static constexpr unsigned kDriveNoRootDir = 1;
};

}  // namespace

SearchPlatform& SystemSearchPlatform() {
    static NoDrives none;
    return none;
}

}  // namespace setup::gamefolder
