// The payloads as the update reads them: found by name, decoded completely into memory, checked.
#pragma once

#include <memory>

#include "base/TextCodec.h"
#include "engine/MemoryStream.h"
#include "engine/PayloadDecoder.h"

namespace setup::engine {

// Where the update finds the containers.
class PayloadResources {
public:
    virtual ~PayloadResources() = default;
    // The container called name, read from its first byte. Throws EResNotFound(name) when there
    // is no such payload.
    virtual std::unique_ptr<SpanSource> Open(const AnsiString& name) = 0;
};

// The program's own payloads (the executable's RT_RCDATA resources on Windows).
PayloadResources& ProgramPayloads();

// Decodes the payload called name (an ANSI resource name) completely into output and checks it.
// Throws EResNotFound, EPayloadDamaged or EStreamError (out of memory). Uses the decoder's static
// state: one call at a time.
void DecodeResource(const AnsiString& name, PayloadResources& resources, MemoryStream& output);

}  // namespace setup::engine
