// A read-only stream over one payload container carried by the program.
//
// On Windows the containers are RT_RCDATA resources of the executable's own module, found by name;
// in the native build they are embedded by the build under the same names. Either way the bytes
// stay where they are and the stream only walks over them.
#pragma once

#include "base/Exception.h"
#include "base/TextCodec.h"
#include "engine/PayloadDecoder.h"

namespace setup::engine {

class ResourceStream final : public SpanSource {
public:
    // The program's own payload called name; throws EResNotFound(name) when it has none or it
    // cannot be loaded.
    explicit ResourceStream(const AnsiString& name);
};

}  // namespace setup::engine
