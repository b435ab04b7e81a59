// Natively there are no resources: the build embeds the containers under their resource names.
#include "engine/ResourceStream.h"

#include "EmbeddedPayloads.h"

namespace setup::engine {

ResourceStream::ResourceStream(const AnsiString& name) {
    const auto bytes = FindEmbeddedPayload(name);
    if (!bytes) throw EResNotFound(name);
    Assign(*bytes);
}

}  // namespace setup::engine
