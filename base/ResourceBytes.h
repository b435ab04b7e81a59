// The program's own resources: the payloads and the form images are both RT_RCDATA resources of
// the executable, found by name. Windows-only (ResourceBytes_win.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "base/TextCodec.h"

namespace setup {

// The bytes of the executable's RT_RCDATA resource `name`, where the loader mapped them: they
// stay for the life of the process (a Win32 resource is never freed). Throws EResNotFound(name)
// when there is none or it cannot be loaded.
std::span<const std::uint8_t> ResourceBytes(const AnsiString& name);

}  // namespace setup
