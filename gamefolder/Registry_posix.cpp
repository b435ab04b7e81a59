// Native build: there is no Windows registry, so the setting lives in a per-process stand-in
// store with the same key path, value name, string form and default.
#include "gamefolder/MemoryRegistry.h"

namespace setup::gamefolder {

RegistryApi& SystemRegistry() {
    static MemoryRegistry store;
    return store;
}

}  // namespace setup::gamefolder
