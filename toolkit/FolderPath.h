// Folder paths as ANSI byte strings, split and joined by the lead-byte rule of the ANSI code page:
// in Shift-JIS the second byte of a character such as "表" (0x95 0x5C) has the code of "\", and
// must not be taken for a separator. "\" and "/" both separate.
//
// Windows-only (the lead-byte rule is the system's).
#pragma once

#include <vector>

#include "base/Exception.h"
#include "base/TextCodec.h"

namespace setup {

// The folder dialog could not create the folder the user accepted.
class ECreateDirectoryError : public Exception {
public:
    ECreateDirectoryError() : Exception("ディレクトリを作成できません") {}
};

}  // namespace setup

namespace setup::folders {

// Length of the root: 3 for "C:\...", 2 for "C:", 1 for "\...", the length of "\\server\share\" for
// a UNC path, 0 for a relative path.
std::size_t RootLength(const AnsiString& path);

// The path without a trailing separator, unless that separator belongs to the root ("C:\" stays).
AnsiString WithoutTrailingSeparator(const AnsiString& path);

// The folder that holds path: "C:\a\b" -> "C:\a", "C:\a" -> "C:\", "a" -> "", "C:\" -> "".
AnsiString ParentFolder(const AnsiString& path);

// The last component of path, or the root itself when path is a root.
AnsiString FolderName(const AnsiString& path);

// The root of an absolute folder and each folder below it down to the folder itself:
// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}.
std::vector<AnsiString> Ancestry(const AnsiString& folder);

bool DirectoryExists(const AnsiString& path);

// Creates folder and any missing folders above it; true when the folder exists afterwards.
// Raises ECreateDirectoryError for an empty name, the one failure the caller hears about.
bool ForceDirectories(const AnsiString& folder);

}  // namespace setup::folders
