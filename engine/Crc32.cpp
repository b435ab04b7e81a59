// CRC-32 as zlib and gzip compute it (polynomial 0xEDB88320, reflected, inverted in and out), so a
// recorded value can be checked with any common tool.
#include "engine/Crc32.h"

#include <array>

namespace setup::engine {
namespace {

constexpr std::size_t kSlices = 8;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Slicing by eight: eight table lookups per 64 bits instead of one per byte. The update reads back
// what it wrote and checks it by its CRC, so 32 MB are checked twice in each update: the speed
// shows.
Tables MakeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t s = 1; s < kSlices; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

// Made on first use rather than carried in the executable: 8 KiB less of it, some microseconds once.
const Tables& TablesOnce() {
    static const Tables tables = MakeTables();
    return tables;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
    const Tables& kTables = TablesOnce();
    std::uint32_t c = ~crc;
    const auto word = [](const std::uint8_t* b) {
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    };
    for (; size >= 8; size -= 8, bytes += 8) {
        const std::uint32_t low = c ^ word(bytes), high = word(bytes + 4);
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; size > 0; --size) c = kTables[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace setup::engine
