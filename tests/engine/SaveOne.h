// One file saved alone, as the update saves each file of its set: staged beside the target, then
// committed, and rolled back should the commit fail. For tests of the saver on a single file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MemoryJournal.h"
#include "engine/FileSaver.h"
#include "engine/Journal.h"

namespace setup::engine::test {

inline void SaveFile(const AnsiString& path, const std::uint8_t* bytes, std::size_t size,
                     FileSystem& files = DiskFileSystem()) {
    MemorySlot slot;
    RunJournal journal(slot, "5a7e0001");
    std::vector<std::unique_ptr<StagedFile>> staged;
    staged.push_back(std::make_unique<StagedFile>(files, path, journal, 0));
    staged.back()->Stage(bytes, size);
    CommitAll(staged);
}

}  // namespace setup::engine::test
