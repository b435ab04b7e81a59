// The payload container: an 8-byte header, then a token stream. The decoder, the checks, the
// installer and the packer all read the layout, the match lengths and the soundness rules from
// here.
//
// Token stream: groups of one flag byte and exactly eight items. Flag bit 7 describes the first
// item, bit 0 the eighth. A clear bit is a literal (one byte); a set bit a match B1 B2: length
// kMatchLengths[B1 & 15], distance (B1 >> 4) + B2 * 16 (0..kMaxDistance).
// A match copies byte by byte from distance bytes back in a 16,384-byte history ring that starts
// as zeros: reaching back before the start gives zeros, a length above the distance repeats the
// last distance bytes, and distance 0 reads the byte written 16,384 positions earlier.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace setup::engine {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxDecodedSize = 0xFFFFFF;  // 24-bit header fields
inline constexpr std::size_t kMaxPackedSize = 0xFFFFFF;
inline constexpr std::uint32_t kMaxDistance = 4095;  // 12 bits: B1's high nibble and B2
// A std::array, so that a lookup past the table fails in builds with library assertions (the
// sanitizer builds) instead of reading whatever lies behind it.
inline constexpr std::array<std::uint8_t, 16> kMatchLengths = {3,  4,  5,  6,  7,  8,  9,  10,
                                                               11, 12, 14, 16, 24, 32, 64, 128};

struct ContainerHeader {
    bool hasMagic = false;  // bytes 0..1 are "YP"
    std::uint32_t decodedSize = 0;
    std::uint32_t packedSize = 0;  // the container's size minus kHeaderSize
};

// The header, multi-byte fields little-endian:
//
//   byte   0    1    2     3     4      5     6     7
//   holds  'Y'  'P'  DecodedSize          PackedSize
//   bits             0-7   8-15  16-23    0-7   8-15  16-23
//
// Reads bytes[0..7]; the caller makes sure there are eight (a shorter container is refused
// before its fields mean anything).
constexpr ContainerHeader ParseContainerHeader(const std::uint8_t* bytes) {
    auto field = [bytes](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16;
    };
    return {bytes[0] == 'Y' && bytes[1] == 'P', field(2), field(5)};
}

// The header bytes for these fields; bits above the 24th are dropped (writers check the limits).
constexpr std::array<std::uint8_t, kHeaderSize> ContainerHeaderBytes(std::uint32_t decodedSize,
                                                                     std::uint32_t packedSize) {
    auto b = [](std::uint32_t v, int shift) { return static_cast<std::uint8_t>(v >> shift); };
    return {'Y',
            'P',
            b(decodedSize, 0),
            b(decodedSize, 8),
            b(decodedSize, 16),
            b(packedSize, 0),
            b(packedSize, 8),
            b(packedSize, 16)};
}

// What makes a container unsound. The installer refuses any of these (PayloadCheck.h); ypack
// names it.
enum class ContainerFault {
    None,
    TooShort,  // fewer bytes than a header: no field can be read
    NoMagic,  // bytes 0..1 are not "YP"
    SizeMismatch,  // kHeaderSize + PackedSize is not the container's size
    CutShort,  // decoding consumed more bytes than the container holds
    LeftOver,  // decoding ended before the container's end
};

// Before decoding: firstBytes holds the container's first min(kHeaderSize, size) bytes.
constexpr ContainerFault CheckContainerHeader(const std::uint8_t* firstBytes, std::size_t size) {
    if (size < kHeaderSize) return ContainerFault::TooShort;
    const ContainerHeader header = ParseContainerHeader(firstBytes);
    if (!header.hasMagic) return ContainerFault::NoMagic;
    if (kHeaderSize + header.packedSize != size) return ContainerFault::SizeMismatch;
    return ContainerFault::None;
}

// After decoding, with the bytes the decoder consumed (ConsumedBytes()): a token stream cut short
// makes the decoder read on past its end; a flipped bit that turns a literal into a match or back
// shifts where the stream ends. Damage that keeps the stream's shape (a changed literal, distance
// or length) is left to the CRC of the content.
constexpr ContainerFault CheckConsumption(std::uint64_t consumed, std::size_t size) {
    if (consumed > size) return ContainerFault::CutShort;
    if (consumed < size) return ContainerFault::LeftOver;
    return ContainerFault::None;
}

}  // namespace setup::engine
