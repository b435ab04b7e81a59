#include "engine/Payloads.h"

#include <algorithm>
#include <cstddef>

#include "PayloadDigests.h"
#include "engine/PayloadCheck.h"
#include "engine/PayloadDecoder.h"
#include "engine/ResourceStream.h"
#include "engine/StreamErrors.h"

namespace setup::engine {
namespace {

class OwnPayloads final : public PayloadResources {
public:
    std::unique_ptr<SpanSource> Open(const AnsiString& name) override { return std::make_unique<ResourceStream>(name); }
};

// The decoded size and CRC-32 that the build recorded when it packed the payload called name.
const RecordedPayload* FindRecord(const AnsiString& name) {
    const auto record = std::find_if(std::begin(kRecordedPayloads), std::end(kRecordedPayloads),
                                     [&](const RecordedPayload& r) { return name == r.resourceName; });
    return record == std::end(kRecordedPayloads) ? nullptr : &*record;
}

}  // namespace

PayloadResources& ProgramPayloads() {
    static OwnPayloads payloads;
    return payloads;
}

void DecodeResource(const AnsiString& name, PayloadResources& resources, MemoryStream& output) {
    const auto resource = resources.Open(name);
    const ContainerHeader header = StartContainer(*resource);
    CheckPayloadHeader(name, InputBuffer, resource->Size());

    // A payload that the build did not record cannot be checked, and one whose size field
    // differs from the record is damaged; stop before decoding up to 16 MB of it.
    const auto* record = FindRecord(name);
    if (record == nullptr || record->decodedSize != header.decodedSize) throw EPayloadDamaged(name);

    // One allocation of the final size instead of repeated growth while decoding.
    output.Reserve(header.decodedSize);
    DecodePayload(*resource, output);
    CheckDecodedPayload(name, resource->Size(), output.Data(), output.Size(), record->crc32);
}  // the resource stream is released here, before anything is written

}  // namespace setup::engine
