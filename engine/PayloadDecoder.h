// Decoder of the payload container (an 8-byte header and an LZSS token stream).
//
// Container, multi-byte fields little-endian:
//   offset 0  2 bytes   Magic "YP"
//   offset 2  3 bytes   DecodedSize
//   offset 5  3 bytes   PackedSize, the container's size minus 8
//   offset 8            token stream: groups of one flag byte and exactly eight items. Flag bit 7
//                       describes the first item, bit 0 the eighth. A clear bit is a literal (one
//                       byte); a set bit a match B1 B2: length MatchLengths[B1 & 15] (3..12, 14,
//                       16, 24, 32, 64, 128), distance (B1 >> 4) + B2 * 16 (0..4,095).
// A match copies byte by byte from distance bytes back in a 16,384-byte history ring that starts
// as zeros: reaching back before the start gives zeros, a length above the distance repeats the
// last distance bytes, and distance 0 reads the byte written 16,384 positions earlier.
//
// Contract of DecodePayload:
// - Reads InputBuffer as the caller filled it, then the source in blocks of 16,384 bytes. It
//   trusts the container: Magic and PackedSize are not looked at, and a source that ends early
//   leaves the decoder running over whatever InputBuffer still holds. It reads whole groups, the
//   last one included, and stops after the first group that brings the output to DecodedSize.
// - Writes exactly DecodedSize bytes to the output: blocks of 16,384 bytes, then one append of
//   the rest (none when the rest is 0). Bytes the last group produces past DecodedSize are never
//   appended. One progress mark per 256 groups, the first with the first group.
// - Whatever InputBuffer, the source and DecodedSize hold, it reads and writes only inside
//   InputBuffer, OutputBuffer and RingWindow, and it returns after at most
//   max(1, ceil(DecodedSize / 8)) groups.
// - On return the state variables hold what decoding byte by byte leaves (InputPos, OutputFill,
//   RingWindow, RingPos, Produced, GroupCount), and so do all but RingWindow at each call out
//   (source, output, ProgressMark).
// - An exception from output.Append passes through unchanged; nothing is cleaned up.
// - It allocates nothing. The state is static: one payload at a time, from one thread.
// Checking a container is the caller's business (PayloadCheck.h); ConsumedBytes() tells it how
// much of the token stream the decoder took.
#pragma once

#include <cstddef>
#include <cstdint>

namespace setup::engine {

inline constexpr std::size_t kBlockSize = 16384;

// Where the container bytes come from. Read returns fewer than count bytes only at the end of the
// source, then 0; it never fails.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    virtual std::size_t Read(std::uint8_t* destination, std::size_t count) = 0;
};

// Where the decoded bytes go. Append adds all count bytes or throws.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Append(const std::uint8_t* bytes, std::size_t count) = 0;
};

// The decoder's working state: static, one payload at a time.
extern std::uint8_t InputBuffer[2 * kBlockSize];
extern std::uint32_t InputPos;
extern std::uint8_t OutputBuffer[2 * kBlockSize];
extern std::uint32_t OutputFill;
extern std::uint8_t RingWindow[kBlockSize];
extern std::uint32_t RingPos;
extern std::uint32_t DecodedSize;
extern std::uint32_t Produced;
extern std::uint32_t GroupCount;

// Decodes the payload whose first bytes the caller has read into InputBuffer (up to 32,768 bytes,
// leaving the source just after them), with DecodedSize set from header bytes 2..4 and OutputFill
// and Produced set to 0. Pulls the rest from source in 16,384-byte blocks and appends exactly
// DecodedSize bytes to output. Calls ProgressMark once every 256 groups.
void DecodePayload(PayloadSource& source, OutputStream& output);

// Receives the progress mark. The default writes "." to standard error (lost without notice when
// the process has none). Tools, benchmarks and fuzzers that want silence point it elsewhere.
extern void (*ProgressMark)();

// Container bytes the last DecodePayload consumed: 8 header bytes plus every group it read.
// A well-formed payload's consumption equals its size.
std::uint64_t ConsumedBytes();

}  // namespace setup::engine
