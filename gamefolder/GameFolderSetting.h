// The game folder setting: the per-user registry value that names the folder the game is
// installed in, HKEY_CURRENT_USER\Software\ROKEM\KLDN, value "GameDir" (REG_SZ). The game's own
// installation writes it; this program writes it only when the user has set the folder in the
// destination dialog. Every stored folder ends in "\".
#pragma once

#include "base/TextCodec.h"
#include "gamefolder/GameFolderSystem.h"

namespace setup::gamefolder {

// The stored game folder, or "" when the key, the subkey or the value is missing or cannot be
// opened. Creates the (empty) key Software\ROKEM on the way, never the subkey KLDN. Raises
// ERegistryException when the value is not a string or cannot be read.
AnsiString ReadGameFolder(const GameFolderSystem& system);
AnsiString ReadGameFolder();  // on TheSystem()

// Stores folder with one trailing "\" (added unless its last character is one already, so that a
// drive root "C:\" stays "C:\"), creating the key and the subkey when missing, and replacing any
// earlier value. Raises ERegistryException when the
// subkey cannot be created or the value cannot be set.
void StoreGameFolder(const AnsiString& folder, const GameFolderSystem& system);
void StoreGameFolder(const AnsiString& folder);  // on TheSystem()

}  // namespace setup::gamefolder
