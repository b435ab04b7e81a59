/*
 * Copies from bytes it does not own, which must outlive the stream.
 */
#include "engine/ResourceStream.h"

#include <algorithm>
#include <cstring>

namespace setup::engine {

ResourceStream::ResourceStream(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

std::size_t ResourceStream::Read(std::uint8_t* destination, std::size_t count) {
    // position_ never passes size_, so the subtraction cannot wrap.
    const std::size_t n = std::min(count, size_ - position_);
    if (n != 0) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
}

}  // namespace setup::engine
