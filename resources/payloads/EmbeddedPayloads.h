// Where the platform has no executable resources, the build compiles the payload containers into
// the program under their resource names (resources/payloads), and the resource stream reads them
// from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/TextCodec.h"

namespace setup::engine {

// The container embedded under this resource name (compared byte for byte), or nothing.
std::optional<std::span<const std::uint8_t>> FindEmbeddedPayload(const setup::AnsiString& name);

}  // namespace setup::engine
