// What the native file layers share: the saver's disk (FileSaver_posix.cpp) and the journals
// (JournalStore_posix.cpp). Native builds only.
#pragma once

#include <cstddef>
#include <string>

#include "base/SystemError.h"

namespace setup::engine::posix {

// The Win32 error that stands for errno, so that the engine tells the same obstacles apart here.
SystemError FromErrno(int error);

// Flushes the folder that holds path: a rename or a removal reaches the disk only with its folder.
void SyncFolderOf(const std::string& path);

// One request; the kernel may split it, so it goes on until all is written or one call fails, as
// a short write on a regular file means the disk is full.
SystemError WriteAll(int fd, const void* bytes, std::size_t count);

}  // namespace setup::engine::posix
