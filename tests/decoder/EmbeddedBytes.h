// The payload containers this test program carries, as the installer finds them: Windows
// resources of the program's own module, or the bytes the build compiled in.
#pragma once

#include <cstdint>
#include <span>

namespace setup::engine::test {

// Empty when the program carries no payload of that name.
std::span<const std::uint8_t> EmbeddedContainer(const char* resourceName);

}  // namespace setup::engine::test
