#include "gamefolder/AutoSearch.h"

#include <string_view>

#include "base/Path.h"
#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {

bool SearchStop = false;
AnsiString FoundFolder;

namespace {

constexpr char kGameExecutable[] = "KLDN.EXE";

bool IsDotEntry(const AnsiString& name) { return name == "." || name == ".."; }

// A drive's root, as the search names it: the letter and a colon.
bool IsDriveRoot(const AnsiString& folder) { return folder.size() == 2 && folder[1] == ':'; }

// Compares name with an upper-case ASCII word in any letter case. Byte-wise is exact in every
// ANSI code page: the word is all ASCII, so a name holding a double-byte character differs at its
// lead byte (above 0x7F), whatever its trail byte would fold to.
bool IsAsciiWord(const AnsiString& name, std::string_view upperWord) {
    if (name.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (AsciiUpperCase(name[i]) != upperWord[i]) return false;
    }
    return true;
}

// The recycle bin of a drive (Vista on, NT before Vista, FAT) keeps a deleted game folder's inner
// names: "$Recycle.Bin\<SID>\$R1A2B3C\KLDN.EXE". NTFS lists "$Recycle.Bin" before "Program Files",
// so walking it would find the deleted copy first.
bool IsRecycleBin(const AnsiString& name) {
    return IsAsciiWord(name, "$RECYCLE.BIN") || IsAsciiWord(name, "RECYCLER") || IsAsciiWord(name, "RECYCLED");
}

// Junctions and symbolic links lead elsewhere: two of them back to an ancestor make the walk
// grow without end, and a link's target on a fixed drive is reached through its own path
// anyway. Cloud-file placeholders (OneDrive and the like) are ordinary folders here. Their tags
// are IO_REPARSE_TAG_CLOUD and IO_REPARSE_TAG_CLOUD_1 to _F: 0x9000001A with any of bits 12-15.
bool IsLinkToElsewhere(const DirEntry& entry) {
    if ((entry.attributes & kAttrReparsePoint) == 0) return false;
    return (entry.reparseTag & 0xFFFF0FFFu) != 0x9000001Au;
}

}  // namespace

void SearchFolder(const AnsiString& folder, SearchHost& host, const GameFolderSystem& system) {
    if (SearchStop || folder.empty()) return;
    host.ShowProgress(folder);
    host.PumpEvents();
    if (SearchStop) return;  // aborted while the host's events ran

    DirEntry entry;
    SearchPlatform::FindHandle handle = 0;
    // A folder that cannot be read (no access, path too long) is passed over without a word.
    if (!system.files.FindFirst(JoinPath(folder, "*.*"), handle, entry)) return;
    const ScopedFind close(system.files, handle);
    const bool atDriveRoot = IsDriveRoot(folder);
    do {
        if (IsDotEntry(entry.name)) continue;
        if (entry.attributes & kAttrDirectory) {
            if (IsLinkToElsewhere(entry) || (atDriveRoot && IsRecycleBin(entry.name))) continue;
            // Depth-first: the subfolder is finished before the next entry here is read.
            SearchFolder(JoinPath(folder, entry.name), host, system);
        } else if (IsAsciiWord(entry.name, kGameExecutable)) {
            SearchStop = true;
            FoundFolder = folder;
        }
        if (SearchStop) return;
    } while (system.files.FindNext(handle, entry));
}

bool SearchFixedDrives(SearchHost& host) { return SearchFixedDrives(host, TheSystem()); }

bool SearchFixedDrives(SearchHost& host, const GameFolderSystem& system) {
    SearchStop = false;
    FoundFolder.clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const AnsiString drive{letter, ':'};
        if (system.files.DriveType(drive) != kDriveFixed) continue;
        SearchFolder(drive, host, system);
        if (!FoundFolder.empty()) {
            StoreGameFolder(FoundFolder, system);
            return true;
        }
    }
    return false;
}

}  // namespace setup::gamefolder
