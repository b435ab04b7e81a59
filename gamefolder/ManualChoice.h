// The manual choice of the game folder: the user picks or types a folder in the folder dialog,
// and it is taken only if it holds the game's data file "mg_data.mbl".
#pragma once

#include "base/TextCodec.h"
#include "gamefolder/FolderDialogRequest.h"
#include "gamefolder/GameFolderSystem.h"

namespace setup::gamefolder {

// Shows dialog; when the user accepts a folder that holds the file "mg_data.mbl", stores it as the
// game folder setting and returns true. Cancel or a folder without the file: false, nothing stored,
// nothing shown. Raises what the dialog or StoreGameFolder raises.
bool ChooseFolderManually(FolderDialog& dialog, const GameFolderSystem& system);
bool ChooseFolderManually(FolderDialog& dialog);  // on TheSystem()

// True only when path names an existing file; a folder of that name does not count.
bool FileExists(const AnsiString& path, const GameFolderSystem& system);

}  // namespace setup::gamefolder
