#include "engine/UpdateSet.h"

#include <memory>
#include <vector>

#include "base/Path.h"

namespace setup::engine {

void ApplyUpdate(AnsiString& gameFolder) { ApplyUpdate(gameFolder, ProgramPayloads(), DiskFileSystem()); }

void ApplyUpdate(AnsiString& gameFolder, PayloadResources& resources, FileSystem& files) {
    if (gameFolder.empty()) throw ERangeError();
    AppendSeparator(gameFolder);

    // Decoded one at a time, each staged on the disk before the next is decoded, so that only
    // one payload is held in memory at once.
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (const auto& entry : UpdateSet) {
        MemoryStream output;
        DecodeResource(entry.resourceName, resources, output);
        staged.push_back(std::make_unique<StagedFile>(files, JoinPath(gameFolder, entry.fileName)));
        staged.back()->Stage(output.Data(), output.Size());
    }
    CommitAll(staged);
}

}  // namespace setup::engine
