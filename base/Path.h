// Windows paths as ANSI byte strings: the one place for the rules of separators, roots, parent
// folders and joining, used by the installer, the search, the manual choice, the setting and the
// folder dialog.
//
// Characters are read by the code page's lead-byte rule, not byte by byte: in Shift-JIS the
// second byte of "ソ" (0x83 0x5C) or "表" (0x95 0x5C) is the code of "\", and "C:\ゲームソ" still
// needs its separator, "C:\表\示" still has only two. Every rule takes the layout of the ANSI code
// page unless it is given another (the native tests give Shift-JIS).
#pragma once

#include <vector>

#include "base/TextCodec.h"

namespace setup {

// True when the last character of path, read by the lead-byte rule, is a single "\".
bool EndsWithSeparator(const AnsiString& path, const CharLayout& chars = AnsiCharLayout());

// Appends "\" to folder unless it already ends in one ("C:" becomes "C:\", "C:\" stays).
void AppendSeparator(AnsiString& folder, const CharLayout& chars = AnsiCharLayout());

// folder, one "\" unless folder already ends in one, then name: ("C:", "x") and ("C:\", "x")
// both give "C:\x".
AnsiString JoinPath(const AnsiString& folder, const AnsiString& name, const CharLayout& chars = AnsiCharLayout());

// For splitting a path, "\" and "/" both separate, as they do for the system.

// Length of the root: 3 for "C:\...", 2 for "C:", 1 for "\...", the length of "\\server\share\" for
// a UNC path, 0 for a relative path.
std::size_t RootLength(const AnsiString& path, const CharLayout& chars = AnsiCharLayout());

// The path without a trailing separator, unless that separator belongs to the root ("C:\" stays).
AnsiString WithoutTrailingSeparator(const AnsiString& path, const CharLayout& chars = AnsiCharLayout());

// The folder that holds path: "C:\a\b" -> "C:\a", "C:\a" -> "C:\", "a" -> "", "C:\" -> "".
AnsiString ParentFolder(const AnsiString& path, const CharLayout& chars = AnsiCharLayout());

// The last component of path, or the root itself when path is a root.
AnsiString FolderName(const AnsiString& path, const CharLayout& chars = AnsiCharLayout());

// The root of an absolute folder and each folder below it down to the folder itself:
// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}.
std::vector<AnsiString> Ancestry(const AnsiString& folder, const CharLayout& chars = AnsiCharLayout());

// The absolute form of path, relative to the process's current folder (GetFullPathNameA); ""
// when it has none (an empty path, or one the system cannot make absolute). Windows only: the
// native build has no current folder of that kind.
AnsiString FullPath(const AnsiString& path);

}  // namespace setup
