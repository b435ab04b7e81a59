// What the player reads below an update error's message: why it happened, in the system's own
// words, and, where the player can do something about it, what to do.
//
// The update meets the same few obstacles again and again: the game still running with its files
// open, a full disk, a game folder that was moved or deleted, a file the player may not write.
// Each gets one short line that names the way forward; anything else gets the system's sentence
// alone.
#pragma once

#include <cstdint>
#include <string>

#include "base/SystemError.h"
#include "base/TextCodec.h"

namespace setup::engine {

enum class Obstacle { Other, FileInUse, NoRoom, FolderGone, AccessDenied, WriteProtected };

Obstacle ObstacleOf(SystemError error);

// The line of what to do about obstacle (UTF-8); nullptr for Obstacle::Other, which has none.
const char* ObstacleAdvice(Obstacle obstacle);

// The lines below the message for a step that failed with error (UTF-8, "\n" between lines):
// SystemErrorText(error), then the advice for its obstacle, if it has one. Empty for kNoError.
std::string FailureDetails(SystemError error);

// The same for a volume without room for the update: the system's sentence for kDiskFull, the
// volume with the room that is free and the room the update needs, and the way forward.
std::string NoRoomDetails(const AnsiString& volume, std::uint64_t neededBytes, std::uint64_t freeBytes);

// The same for a file that the disk gave back other than it was written: what happened, and the
// way forward (another drive, a check of this one).
std::string NotKeptDetails(const AnsiString& path);

// A size as a person reads it: "812 バイト", "540 KB", "12.5 MB", "3.2 GB" (1 KB = 1,024 bytes;
// whole kilobytes below 1 MB, tenths above).
// Rounded up or down to the unit shown, so that a need never looks smaller than it is and free
// room never larger.
enum class Rounding { Down, Up };
std::string ReadableSize(std::uint64_t bytes, Rounding rounding);

}  // namespace setup::engine
