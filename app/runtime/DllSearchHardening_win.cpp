#include "app/runtime/DllSearchHardening.h"

#include <windows.h>

namespace setup {

namespace {

// Not in every SDK's headers for the Windows 7 API level this program is built against.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

}  // namespace

void HardenDllSearch() {
    // kernel32 is mapped into every process, so looking it up loads nothing.
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(kLoadLibrarySearchSystem32)) {
        return;
    }
    // Older systems: the program's folder stays first in the search, but an empty string removes
    // the current folder, which a double-click from an archive or a download sets to a folder
    // full of strangers' files.
    SetDllDirectoryA("");
}

}  // namespace setup
