/*
 * Grows the vector behind a decoded payload and turns both of its growth failures into
 * EStreamError.
 */
#include "engine/MemoryStream.h"

#include <new>
#include <stdexcept>

#include "engine/StreamErrors.h"

namespace setup::engine {

void MemoryStream::Append(const std::uint8_t* bytes, std::size_t count) {
    try {
        // The source must not lie inside bytes_ itself, which insert forbids.
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        throw EStreamError::OutOfMemory();
    } catch (const std::length_error&) {
        // Thrown when the size would pass max_size, before any allocation is tried.
        throw EStreamError::OutOfMemory();
    }
}

void MemoryStream::Reserve(std::size_t capacity) {
    try {
        bytes_.reserve(capacity);
    } catch (const std::bad_alloc&) {
        throw EStreamError::OutOfMemory();
    } catch (const std::length_error&) {
        throw EStreamError::OutOfMemory();
    }
}

}  // namespace setup::engine
