// The payloads are named RT_RCDATA resources of the executable that runs.
#include "engine/ResourceStream.h"

#include "base/ResourceBytes.h"

namespace setup::engine {

ResourceStream::ResourceStream(const AnsiString& name) { Assign(ResourceBytes(name)); }

}  // namespace setup::engine
