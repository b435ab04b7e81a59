// The payloads are named RT_RCDATA resources of the executable that runs.
#include "engine/ResourceStream.h"

#include <windows.h>

namespace setup::engine {

// The bytes stay where the loader mapped the executable, for the life of the process: a Win32
// resource is never freed (FreeResource does nothing), so there is nothing to release here.
ResourceStream::ResourceStream(const AnsiString& name) {
    // A null module is the executable's own, whatever its file is called.
    HRSRC info = FindResourceA(nullptr, name.c_str(), RT_RCDATA);
    if (info == nullptr) throw EResNotFound(name);
    HGLOBAL loaded = LoadResource(nullptr, info);
    if (loaded == nullptr) throw EResNotFound(name);
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) throw EResNotFound(name);
    Assign({static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, info)});
}

}  // namespace setup::engine
