#include <windows.h>

#include "tests/decoder/EmbeddedBytes.h"

namespace setup::engine::test {

// Only language-neutral resources are looked for, as the payloads must be.
std::span<const std::uint8_t> EmbeddedContainer(const char* resourceName) {
    HRSRC found = FindResourceExA(nullptr, RT_RCDATA, resourceName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr) return {};
    return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

}  // namespace setup::engine::test
