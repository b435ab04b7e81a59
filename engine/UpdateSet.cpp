#include "engine/UpdateSet.h"

#include "toolkit/Exception.h"

namespace setup::engine {

void ApplyUpdate(AnsiString& gameFolder) { ApplyUpdate(gameFolder, ProgramPayloads(), DiskFileSystem()); }

void ApplyUpdate(AnsiString& gameFolder, PayloadResources& resources, FileSystem& files) {
    if (gameFolder.empty()) throw ERangeError();
    // Read by characters, not bytes: in Shift-JIS the second byte of "ソ" is 0x5C, and a folder
    // ending in it still needs its separator.
    if (!EndsWithSeparator(gameFolder)) gameFolder += '\\';
    for (const auto& entry : UpdateSet) InstallPayload(entry.resourceName, gameFolder + entry.fileName, resources, files);
}

}  // namespace setup::engine
