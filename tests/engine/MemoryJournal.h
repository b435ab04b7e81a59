// A journal slot in memory, for tests of the saver that need a journal but look only at files.
#pragma once

#include <string>

#include "engine/JournalStore.h"

namespace setup::engine::test {

class MemorySlot final : public JournalSlot {
public:
    std::string bytes;
    SystemError Read(std::string& out) override {
        out = bytes;
        return win32::kNoError;
    }
    SystemError Append(const std::string& more) override {
        bytes += more;
        return win32::kNoError;
    }
    SystemError Rewrite(const std::string& all) override {
        bytes = all;
        return win32::kNoError;
    }
    SystemError Remove() override {
        bytes.clear();
        return win32::kNoError;
    }
};

}  // namespace setup::engine::test
