// The update: the fixed set of payloads and the files they become in the game folder.
#pragma once

#include <cstdint>

#include "PayloadDigests.h"
#include "base/Exception.h"
#include "base/TextCodec.h"
#include "engine/FileSaver.h"
#include "engine/FileSystem.h"
#include "engine/Payloads.h"

namespace setup {

// An update asked of an empty game folder.
class ERangeError : public Exception {
public:
    ERangeError() : Exception("範囲チェックエラー") {}
};

}  // namespace setup

namespace setup::engine {

// The payloads of resources/payloads/manifest.txt, in its order, which is the order of
// installation: resource name, target file (and the digests the checks use).
inline constexpr const auto& UpdateSet = kRecordedPayloads;

// The room the update asks of the volume beyond the decoded sizes of UpdateSet: file system
// overhead beside the files themselves, the clusters their last bytes round up to and the folder
// entries of the stages and backups.
inline constexpr std::uint64_t kRoomMargin = 64 * 1024;

// Installs every entry of UpdateSet into gameFolder (ANSI) as one step, under a journal
// (engine/Journal.h) that lets the next run heal the folder should this one be cut off; it first
// heals what an earlier run cut off left (engine/Healing.h). First makes gameFolder
// end in "\", in place, unless its last character already is one; the target of each entry is
// then gameFolder followed by the file name, byte for byte. Before anything is written it checks
// that the volume has room for the new files and that no target is held by a running program
// (waiting out a brief lock). Every payload is decoded, checked and staged beside its target
// and read back from the disk before any target is touched; then the targets are replaced in
// order. Whatever the run leaves, complete or failed, the healing then settles from the journal
// and the disk: when a later target fails the earlier ones get their old files back. Throws
// ERangeError, before anything is written, when gameFolder is empty; EJournalError, before
// anything is made, when the journal cannot be written or another update holds the folder;
// otherwise the failure of the step that failed, with every target as it was and nothing of the
// program's left in the folder (or, should the healing itself be refused, the journal kept for the
// next run and no old file lost). May be called again after a failure and then starts from the
// first entry.
void ApplyUpdate(AnsiString& gameFolder);
void ApplyUpdate(AnsiString& gameFolder, PayloadResources& resources, FileSystem& files);

}  // namespace setup::engine
