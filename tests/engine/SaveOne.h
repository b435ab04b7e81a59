// Files saved as the update saves its set, without the payloads: staged beside their targets in
// one folder, read back, committed in order, and the folder then settled by the healing from the
// journal, as every update ends, whether the commit succeeded or failed. For tests of the saver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MemoryJournal.h"
#include "base/Path.h"
#include "engine/Crc32.h"
#include "engine/FileSaver.h"
#include "engine/Healing.h"
#include "engine/Journal.h"
#include "engine/StreamErrors.h"

namespace setup::engine::test {

inline const std::uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Saves contents[i] as names[i] in folder (ending in "\" or not).
inline void SaveFiles(AnsiString folderPath, const std::vector<AnsiString>& names,
                      const std::vector<std::string>& contents, FileSystem& files = DiskFileSystem()) {
    AppendSeparator(folderPath);
    std::unique_ptr<Folder> folder;
    if (const SystemError error = files.OpenFolder(folderPath, folder); error != win32::kNoError)
        throw EFCreateError(folderPath + names.front(), ShownCause(error));
    MemorySlot slot;
    RunJournal journal(slot, "5a7e0001");
    journal.Begin(folder->Key(), names, {});
    std::vector<std::unique_ptr<StagedFile>> staged;
    try {
        for (std::size_t i = 0; i < names.size(); ++i) {
            staged.push_back(std::make_unique<StagedFile>(*folder, files, names[i], journal, i));
            staged.back()->Stage(BytesOf(contents[i]), contents[i].size(),
                                 Crc32(BytesOf(contents[i]), contents[i].size()));
        }
        for (auto& file : staged) file->ReadBack();
        CommitAll(staged);
    } catch (...) {
        Heal(slot, *folder, files, names);
        throw;
    }
    Heal(slot, *folder, files, names);
}

inline void SaveFile(const AnsiString& path, const std::string& content, FileSystem& files = DiskFileSystem()) {
    SaveFiles(ParentFolder(path), {FolderName(path)}, {content}, files);
}

}  // namespace setup::engine::test
