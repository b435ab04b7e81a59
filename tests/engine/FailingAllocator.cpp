/*
 * Replaces the global allocation functions with malloc and free behind a size threshold, kept in
 * one atomic that a FailingAllocations lowers while it lives and puts back to the maximum at its
 * end.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace setup::engine::test {
namespace {

std::atomic<std::size_t> failFrom{std::numeric_limits<std::size_t>::max()};

}  // namespace

FailingAllocations::FailingAllocations(std::size_t from) { failFrom = from; }
FailingAllocations::~FailingAllocations() { failFrom = std::numeric_limits<std::size_t>::max(); }

}  // namespace setup::engine::test

void* operator new(std::size_t size) {
    if (size >= setup::engine::test::failFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // malloc may return null for zero bytes, which would be taken here for a lack of memory.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
