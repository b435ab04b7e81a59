#include "base/ResourceBytes.h"

#include <windows.h>

#include "base/Exception.h"

namespace setup {

std::span<const std::uint8_t> ResourceBytes(const AnsiString& name) {
    // A null module is the executable's own, whatever its file is called.
    HRSRC info = FindResourceA(nullptr, name.c_str(), RT_RCDATA);
    HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw EResNotFound(name);
    return {static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, info)};
}

}  // namespace setup
