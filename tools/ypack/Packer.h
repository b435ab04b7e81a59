// The container packer behind the ypack tool: an exact optimal parse, a greedy parse kept for
// comparison, and unpacking with the same checks `ypack test` applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/ContainerFormat.h"

namespace setup::ypack {

using engine::kMatchLengths;
using engine::kMaxDecodedSize;
using engine::kMaxDistance;
using engine::kMaxPackedSize;

// Input that cannot be packed, or a container that fails a check. what() is a plain sentence.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One item of the token stream.
struct Item {
    bool isMatch = false;
    std::uint8_t literal = 0;  // literal: the byte
    std::uint8_t lengthIndex = 0;  // match: index into kMatchLengths
    std::uint16_t distance = 0;  // match: 1..kMaxDistance
};

// The parse that gives the smallest container: every length of the table, every distance from 1
// to kMaxDistance, zeros before the start, and a last match allowed to run past the end.
std::vector<Item> OptimalParse(std::span<const std::uint8_t> data);

// Longest match at each position, else a literal: what a simple encoder would do.
std::vector<Item> GreedyParse(std::span<const std::uint8_t> data);

// Header, then the items in groups of eight, the last group padded with literals.
// Throws Error when the data or the token stream does not fit the 24-bit header fields.
std::vector<std::uint8_t> WriteContainer(std::size_t decodedSize, const std::vector<Item>& items);

// Size of that container, without writing it.
std::size_t ContainerSize(const std::vector<Item>& items);

inline std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data) {
    return WriteContainer(data.size(), OptimalParse(data));
}
inline std::vector<std::uint8_t> PackGreedy(std::span<const std::uint8_t> data) {
    return WriteContainer(data.size(), GreedyParse(data));
}

// Checks the header (magic, PackedSize against the size), decodes with the engine's decoder and
// checks that the token stream was consumed exactly. Throws Error naming the first fault.
std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> container);

}  // namespace setup::ypack
