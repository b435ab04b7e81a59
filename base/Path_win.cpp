#include <windows.h>

#include "base/Path.h"

namespace setup {

AnsiString FullPath(const AnsiString& path) {
    if (path.empty()) return {};
    // The first call tells the size the result needs, the terminating NUL included; the current
    // folder could change in between only on another thread, which there is not.
    const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    AnsiString full(needed, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    return full;
}

}  // namespace setup
