// The payloads as the generated tables give them: StandInRecords.h lists the update set as
// resources/payloads/manifest.txt does, made from it alone so that the stand-in maker builds
// before any container exists; PayloadDigests.h the payloads embedded, with their CRC-32s.
#pragma once

#include <cstdint>

namespace setup::engine {

// A line of the manifest: the size is the real file's, which its stand-in takes.
struct ListedPayload {
    const char* resourceName;
    const char* fileName;
    std::uint32_t decodedSize;
};

struct RecordedPayload {
    const char* resourceName;
    const char* fileName;
    std::uint32_t decodedSize;
    std::uint32_t crc32;  // of the decoded bytes
};

}  // namespace setup::engine
