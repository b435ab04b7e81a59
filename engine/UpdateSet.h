// The update: the fixed set of payloads and the files they become in the game folder.
#pragma once

#include "engine/Installer.h"
#include "toolkit/TextCodec.h"

namespace setup::engine {

struct UpdateEntry {
    const char* resourceName;
    const char* fileName;
};

// Installed in this order.
inline constexpr UpdateEntry UpdateSet[] = {
    {"GRA3", "mg_gra3.mbl"},
    {"DAT2", "mg_data2.mbl"},
};

// Installs every entry of UpdateSet into gameFolder (ANSI). First makes gameFolder end in "\",
// in place, unless its last character already is one; the target of each entry is then
// gameFolder followed by the file name, byte for byte. Throws ERangeError, before anything is
// written, when gameFolder is empty; otherwise the failure of the first entry that fails, whose
// file keeps its old bytes while the files before it stay replaced. May be called again after a
// failure and then starts from the first entry.
void ApplyUpdate(AnsiString& gameFolder);
void ApplyUpdate(AnsiString& gameFolder, PayloadResources& resources, FileSystem& files);

}  // namespace setup::engine
