// The manual choice of the game folder: the user picks or types a folder in the folder dialog,
// and it is taken only if it holds the game's data file "mg_data.mbl".
#pragma once

#include <functional>

#include "base/Path.h"
#include "base/TextCodec.h"
#include "gamefolder/FolderDialogRequest.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder {

// Makes a folder typed in the dialog absolute, against the process's current folder; "" when it
// cannot (base/Path's FullPath is the system's rule).
using FullPathRule = std::function<AnsiString(const AnsiString& path)>;

// Shows dialog; when the user accepts a folder that holds the file "mg_data.mbl", stores it as the
// game folder setting and returns true. Cancel or a folder without the file: false, nothing stored,
// nothing shown. Raises what the dialog or StoreGameFolder raises.
bool ChooseFolderManually(FolderDialog& dialog, SearchPlatform& platform = SystemSearchPlatform(),
                          const FullPathRule& fullPath = FullPath);

// True only when path names an existing file; a folder of that name does not count.
bool FileExists(const AnsiString& path, SearchPlatform& platform = SystemSearchPlatform());

}  // namespace setup::gamefolder
