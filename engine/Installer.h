// Installing one payload: decode it completely into memory, check it, then save it as a file.
#pragma once

#include <memory>

#include "base/TextCodec.h"
#include "engine/FileSaver.h"
#include "engine/MemoryStream.h"
#include "engine/ResourceStream.h"

namespace setup::engine {

// Where InstallPayload finds the containers.
class PayloadResources {
public:
    virtual ~PayloadResources() = default;
    // Throws EResNotFound(name) when there is no such payload.
    virtual std::unique_ptr<ResourceStream> Open(const AnsiString& name) = 0;
};

// The program's own payloads (the executable's RT_RCDATA resources on Windows).
PayloadResources& ProgramPayloads();

// Decodes the payload called name (an ANSI resource name) completely into output and checks it.
// Throws EResNotFound, EPayloadDamaged or EStreamError (out of memory). Uses the decoder's static
// state: one call at a time.
void DecodeResource(const AnsiString& name, PayloadResources& resources, MemoryStream& output);

// Decodes the payload called name and writes the result as the file at path (ANSI). The file is
// touched only once the whole content exists in memory, has passed the payload checks and is
// staged on the disk beside it, and then it is replaced in one step: after any failure it holds
// its old bytes. Throws what DecodeResource throws, EFCreateError or EWriteError.
void InstallPayload(const AnsiString& name, const AnsiString& path, PayloadResources& resources, FileSystem& files);

}  // namespace setup::engine
