// CRC-32 as zlib and gzip compute it (polynomial 0xEDB88320, reflected, inverted in and out), so a
// recorded value can be checked with any common tool.
#include "engine/Crc32.h"

#include <array>

namespace setup::engine {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

// Slicing by four: four table lookups per 32-bit word instead of one per byte.
Tables MakeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t s = 1; s < 4; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

// Made on first use rather than carried in the executable: 4 KiB less of it, some microseconds once.
const Tables& TablesOnce() {
    static const Tables tables = MakeTables();
    return tables;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
    const Tables& kTables = TablesOnce();
    std::uint32_t c = ~crc;
    for (; size >= 4; size -= 4, bytes += 4) {
        c ^= std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
             std::uint32_t{bytes[3]} << 24;
        c = kTables[3][c & 0xFF] ^ kTables[2][(c >> 8) & 0xFF] ^ kTables[1][(c >> 16) & 0xFF] ^ kTables[0][c >> 24];
    }
    for (; size > 0; --size) c = kTables[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace setup::engine
