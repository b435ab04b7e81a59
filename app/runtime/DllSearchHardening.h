// Keeps DLLs placed next to SETUP.exe, in the Downloads folder say, from being loaded in place of
// the system's own.
#pragma once

namespace setup {

// Restricts the search for DLLs that the process loads at run time (by Windows components such
// as the common dialogs, or by LoadLibrary) to the system folder. Call it first thing in the entry
// routine, before anything could load a library. On Windows 8 and later, and on 7 and Vista with
// update KB2533623, it uses SetDefaultDllDirectories; without that call it at least takes the
// current folder out of the search.
void HardenDllSearch();

}  // namespace setup
