/*
 * Turns a failed header, consumption or CRC-32 check into one exception carrying the resource's
 * name.
 */
#include "engine/PayloadCheck.h"

#include "engine/ContainerFormat.h"
#include "engine/Crc32.h"
#include "engine/PayloadDecoder.h"

namespace setup::engine {

void CheckPayloadHeader(const AnsiString& resourceName, const std::uint8_t* firstBytes, std::size_t resourceSize) {
    if (CheckContainerHeader(firstBytes, resourceSize) != ContainerFault::None) throw EPayloadDamaged(resourceName);
}

void CheckDecodedPayload(const AnsiString& resourceName, std::size_t resourceSize, const std::uint8_t* decoded,
                         std::size_t decodedSize, std::uint32_t expectedCrc32) {
    // The count lives in the decoder's globals, so check before decoding another payload; one
    // refill and InputPos 100 give 16,484.
    if (CheckConsumption(ConsumedBytes(), resourceSize) != ContainerFault::None) throw EPayloadDamaged(resourceName);
    // Catches a changed literal byte, which leaves the consumed count the same.
    if (Crc32(decoded, decodedSize) != expectedCrc32) throw EPayloadDamaged(resourceName);
}

}  // namespace setup::engine
