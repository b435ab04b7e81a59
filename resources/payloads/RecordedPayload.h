// One payload as a manifest records it. Both generated tables use it: PayloadDigests.h (the
// payloads embedded) and StandInRecords.h (the stand-ins), which is made from the manifest alone,
// so that the stand-in maker builds before any container exists.
#pragma once

#include <cstdint>

namespace setup::engine {

struct RecordedPayload {
    const char* resourceName;
    const char* fileName;
    std::uint32_t decodedSize;
    std::uint32_t crc32;  // of the decoded bytes
};

}  // namespace setup::engine
