#include "engine/PayloadCheck.h"

#include "engine/PayloadDecoder.h"

namespace setup::engine {

// Header layout (little-endian):
//   0  2 bytes  Magic "YP"
//   2  3 bytes  DecodedSize
//   5  3 bytes  PackedSize = container size - 8
void CheckPayloadHeader(const AnsiString& resourceName, const std::uint8_t* firstBytes, std::size_t resourceSize) {
    // Shorter than a header: nothing further can be read safely.
    if (resourceSize < 8) throw EPayloadDamaged(resourceName);
    if (firstBytes[0] != 'Y' || firstBytes[1] != 'P') throw EPayloadDamaged(resourceName);
    const std::size_t packedSize = std::size_t{firstBytes[5]} | std::size_t{firstBytes[6]} << 8 |
                                   std::size_t{firstBytes[7]} << 16;
    if (8 + packedSize != resourceSize) throw EPayloadDamaged(resourceName);
}

void CheckDecodedPayload(const AnsiString& resourceName, std::size_t resourceSize, const std::uint8_t* decoded,
                         std::size_t decodedSize, std::uint32_t expectedCrc32) {
    // A token stream cut short makes the decoder read on past its end; a flipped bit that turns a
    // literal into a match or back shifts where the stream ends. Damage that keeps the stream's
    // shape (a changed literal, distance or length) is left to the CRC.
    if (ConsumedBytes() != resourceSize) throw EPayloadDamaged(resourceName);
    if (Crc32(decoded, decodedSize) != expectedCrc32) throw EPayloadDamaged(resourceName);
}

}  // namespace setup::engine
