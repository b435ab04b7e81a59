/*
 * Turns a folder's volume and file numbers into one text key of fixed width.
 */
#include "engine/FileSystem.h"

#include "base/HexDigits.h"

namespace setup::engine {

AnsiString FolderKey(std::uint64_t volume, std::uint64_t file) {
    const auto sixteen = [](std::uint64_t n) {
        // High half first: 0x100000002 becomes 0000000100000002.
        return EightHexDigits(static_cast<std::uint32_t>(n >> 32)) + EightHexDigits(static_cast<std::uint32_t>(n));
    };
    return sixteen(volume) + "." + sixteen(file);
}

}  // namespace setup::engine
