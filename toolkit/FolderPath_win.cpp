#include "toolkit/FolderPath.h"

#include <windows.h>

#include "base/Path.h"

namespace setup::folders {

bool DirectoryExists(const AnsiString& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const AnsiString& folder) {
    if (folder.empty()) throw ECreateDirectoryError();
    const AnsiString target = WithoutTrailingSeparator(folder);
    if (DirectoryExists(target)) return true;
    // The parent is always a shorter string, so this ends at a root or at a relative first name.
    const AnsiString parent = ParentFolder(target);
    if (!parent.empty() && !ForceDirectories(parent)) return false;
    return CreateDirectoryA(target.c_str(), nullptr) || DirectoryExists(target);
}

}  // namespace setup::folders
