#include "gamefolder/AutoSearch.h"

#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {

bool SearchStop = false;
AnsiString FoundFolder;

namespace {

constexpr char kGameExecutable[] = "KLDN.EXE";

bool IsDotEntry(const AnsiString& name) { return name == "." || name == ".."; }

}  // namespace

void SearchFolder(const AnsiString& folder, SearchHost& host, SearchPlatform& platform) {
    if (SearchStop || folder.empty()) return;
    host.ShowProgress(folder);
    host.PumpEvents();
    if (SearchStop) return;  // aborted while the host's events ran

    DirEntry entry;
    SearchPlatform::FindHandle handle = 0;
    // A folder that cannot be read (no access, path too long) is passed over without a word.
    if (!platform.FindFirst(folder + "\\*.*", kAttrAnyEntry, handle, entry)) return;
    const ScopedFind close(platform, handle);
    AnsiString upper;
    do {
        if (IsDotEntry(entry.name)) continue;
        if (entry.attributes & kAttrDirectory) {
            // Depth-first: the subfolder is finished before the next entry here is read.
            SearchFolder(folder + "\\" + entry.name, host, platform);
        } else {
            upper = entry.name;
            platform.UpperCase(upper);
            if (upper == kGameExecutable) {
                SearchStop = true;
                FoundFolder = folder;
            }
        }
        if (SearchStop) return;
    } while (platform.FindNext(handle, entry));
}

bool SearchFixedDrives(SearchHost& host, SearchPlatform& platform) {
    SearchStop = false;
    FoundFolder.clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const AnsiString drive{letter, ':'};
        if (platform.DriveType(drive) != kDriveFixed) continue;
        SearchFolder(drive, host, platform);
        if (!FoundFolder.empty()) {
            StoreGameFolder(FoundFolder);
            return true;
        }
    }
    return false;
}

}  // namespace setup::gamefolder
