// The payloads are named RT_RCDATA resources of the executable that runs.
#include "engine/ResourceStream.h"

#include <windows.h>

namespace setup::engine {

ResourceStream::ResourceStream(const AnsiString& name) {
    // A null module is the executable's own, whatever its file is called.
    HRSRC info = FindResourceA(nullptr, name.c_str(), RT_RCDATA);
    if (info == nullptr) throw EResNotFound(name);
    HGLOBAL loaded = LoadResource(nullptr, info);
    if (loaded == nullptr) throw EResNotFound(name);
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) {
        FreeResource(loaded);
        throw EResNotFound(name);
    }
    Assign({static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, info)});
    loaded_ = loaded;
}

ResourceStream::~ResourceStream() {
    if (loaded_ != nullptr) FreeResource(static_cast<HGLOBAL>(loaded_));
}

}  // namespace setup::engine
