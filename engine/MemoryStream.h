// The in-memory output stream that one payload is decoded into before it is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/PayloadDecoder.h"

namespace setup::engine {

class MemoryStream final : public OutputStream {
public:
    // Both throw EStreamError::OutOfMemory() when the stream cannot grow; the content is then
    // as it was before the call.
    void Append(const std::uint8_t* bytes, std::size_t count) override;
    void Reserve(std::size_t capacity);

    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace setup::engine
