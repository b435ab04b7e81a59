// The parts of the system that the game folder logic reaches: the registry that holds the
// setting, and the drives and folders that the search and the manual choice read. Every operation
// takes them as one argument; the program's entry points without it (ReadGameFolder(),
// SearchFixedDrives(host), ...) pass TheSystem(). Tests pass scripted parts, or under Wine the
// system's own.
#pragma once

#include "gamefolder/Registry.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder {

struct GameFolderSystem {
    RegistryApi& registry;
    SearchPlatform& files;
};

// The system's own parts: Win32 on Windows; natively a registry whose every call fails and no
// drives.
inline GameFolderSystem TheSystem() { return {SystemRegistry(), SystemSearchPlatform()}; }

}  // namespace setup::gamefolder
