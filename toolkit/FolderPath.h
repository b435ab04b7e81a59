// Folders on the disk as the folder dialog needs them: whether one exists, and making one with
// every missing folder above it. The path rules they follow are base/Path.h's.
//
// Windows-only.
#pragma once

#include "base/Exception.h"
#include "base/TextCodec.h"

namespace setup {

// The folder dialog could not create the folder the user accepted.
class ECreateDirectoryError : public Exception {
public:
    ECreateDirectoryError() : Exception("ディレクトリを作成できません") {}
};

}  // namespace setup

namespace setup::folders {

bool DirectoryExists(const AnsiString& path);

// Creates folder and any missing folders above it; true when the folder exists afterwards.
// Raises ECreateDirectoryError for an empty name, the one failure the caller hears about.
bool ForceDirectories(const AnsiString& folder);

}  // namespace setup::folders
