// Checks that keep a damaged payload from ever reaching the game's files. The decoder trusts its
// container; these checks wrap it and throw EPayloadDamaged naming the resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Exception.h"
#include "base/TextCodec.h"

namespace setup {

// A payload resource whose container or decoded content fails its check.
class EPayloadDamaged : public Exception {
public:
    explicit EPayloadDamaged(const AnsiString& resourceName)
        : Exception(FormatErrorMessage("%s リソースのデータが壊れています", resourceName)) {}
};

}  // namespace setup

namespace setup::engine {

// Before decoding: the header rules of ContainerFormat.h (CheckContainerHeader) on the
// container's first bytes (at least min(8, resourceSize) of them).
void CheckPayloadHeader(const AnsiString& resourceName, const std::uint8_t* firstBytes, std::size_t resourceSize);

// After DecodePayload: the token stream must have been consumed exactly (CheckConsumption) and the
// decoded bytes' CRC-32 must equal the one recorded when the build packed it.
void CheckDecodedPayload(const AnsiString& resourceName, std::size_t resourceSize, const std::uint8_t* decoded,
                         std::size_t decodedSize, std::uint32_t expectedCrc32);

}  // namespace setup::engine
