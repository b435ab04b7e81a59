/*
 * Looks the name up among the compiled-in payloads, giving an empty span if absent.
 */
#include "tests/decoder/EmbeddedBytes.h"

#include "EmbeddedPayloads.h"

namespace setup::engine::test {

std::span<const std::uint8_t> EmbeddedContainer(const char* resourceName) {
    return FindEmbeddedPayload(resourceName).value_or(std::span<const std::uint8_t>());
}

}  // namespace setup::engine::test
