// Out-of-memory on demand: this test program replaces the global operator new, and while a
// FailingAllocations is alive every request of at least `from` bytes throws std::bad_alloc, as
// a machine without enough memory would.
#pragma once

#include <cstddef>

namespace setup::engine::test {

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t from);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace setup::engine::test
