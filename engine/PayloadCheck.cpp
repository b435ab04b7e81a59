#include "engine/PayloadCheck.h"

#include "engine/ContainerFormat.h"
#include "engine/PayloadDecoder.h"

namespace setup::engine {

void CheckPayloadHeader(const AnsiString& resourceName, const std::uint8_t* firstBytes, std::size_t resourceSize) {
    // Shorter than a header: nothing further can be read safely.
    if (resourceSize < kHeaderSize) throw EPayloadDamaged(resourceName);
    const ContainerHeader header = ParseContainerHeader(firstBytes);
    if (!header.hasMagic) throw EPayloadDamaged(resourceName);
    if (kHeaderSize + header.packedSize != resourceSize) throw EPayloadDamaged(resourceName);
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
