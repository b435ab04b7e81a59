// Windows paths as ANSI byte strings: the one rule for "ends in a separator" and for joining a
// folder and a name, used by the installer, the search, the manual choice and the setting.
//
// The last character is read by the ANSI code page's lead-byte rule, not as the last byte: in
// Shift-JIS the second byte of "ソ" (0x83 0x5C) is the code of "\", and "C:\ゲームソ" still needs
// its separator.
#pragma once

#include "base/TextCodec.h"

namespace setup {

// True when the last character of path, read by the lead-byte rule, is a single "\".
bool EndsWithSeparator(const AnsiString& path);

// Appends "\" to folder unless it already ends in one ("C:" becomes "C:\", "C:\" stays).
void AppendSeparator(AnsiString& folder);

// folder, one "\" unless folder already ends in one, then name: ("C:", "x") and ("C:\", "x")
// both give "C:\x".
AnsiString JoinPath(const AnsiString& folder, const AnsiString& name);

}  // namespace setup
