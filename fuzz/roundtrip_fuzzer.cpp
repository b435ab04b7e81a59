// Arbitrary bytes through the packer and back through the decoder: both parses must give the
// input back, their containers must pass `ypack test`'s checks, and the optimal one must be no
// larger than the greedy one and than all literals.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/PayloadDecoder.h"
#include "fuzz/FuzzAssert.h"
#include "tools/ypack/Packer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        setup::engine::ProgressMark = [] {};
        return true;
    }();
    (void)quiet;
    if (size > 1 << 16) return 0;  // packing time grows with the input; keep runs short
    const std::span<const std::uint8_t> input(data, size);
    const std::vector<std::uint8_t> expected(input.begin(), input.end());

    const auto optimal = setup::ypack::Pack(input);
    const auto greedy = setup::ypack::PackGreedy(input);
    FUZZ_ASSERT(setup::ypack::Unpack(optimal) == expected);  // Unpack throws on any failed check
    FUZZ_ASSERT(setup::ypack::Unpack(greedy) == expected);
    FUZZ_ASSERT(optimal.size() <= greedy.size());
    FUZZ_ASSERT(optimal.size() <= setup::engine::kHeaderSize + 9 * std::max<std::size_t>(1, (size + 7) / 8));
    return 0;
}
