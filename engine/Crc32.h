// CRC-32 (IEEE 802.3, reflected, as zlib and gzip compute it): the payload checks, the packer and
// the stand-in maker record and compare it. Free of the error family, so that the packer built for
// the build machine needs nothing else of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace setup::engine {

// The CRC-32 of size bytes, continuing from crc (the CRC-32 of the bytes before them; 0 to start).
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0);

}  // namespace setup::engine
