// Decoder of the payload container (an 8-byte header and an LZSS token stream; the format is
// described in ContainerFormat.h).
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
#include <span>

#include "engine/ContainerFormat.h"

namespace setup::engine {

inline constexpr std::size_t kBlockSize = 16384;

// Where the container bytes come from. Read returns fewer than count bytes only at the end of the
// source, then 0; it never fails.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    virtual std::size_t Read(std::uint8_t* destination, std::size_t count) = 0;
};

// A source over bytes the caller keeps alive: the program's resources, a container in a file or
// made by a test. Read copies the lesser of count and the bytes left and advances.
class SpanSource : public PayloadSource {
public:
    SpanSource() = default;
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* destination, std::size_t count) override;
    // All the bytes, read or not.
    std::size_t Size() const { return bytes_.size(); }

protected:
    void Assign(std::span<const std::uint8_t> bytes) {
        bytes_ = bytes;
        position_ = 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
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

// The setup every caller of DecodePayload needs: reads the container's first bytes from source
// into InputBuffer (one read of up to 32,768 bytes), sets DecodedSize from the header in them,
// sets OutputFill and Produced to 0, and returns the header. The source must be at the
// container's first byte. Checks are the caller's (PayloadCheck.h); a source shorter than the
// header leaves what an earlier payload left in the header's place.
ContainerHeader StartContainer(PayloadSource& source);

// StartContainer, then DecodePayload: for callers that check the container before or after
// decoding but not in between.
ContainerHeader DecodeContainer(PayloadSource& source, OutputStream& output);

// Receives the progress mark. The default writes "." to standard error (lost without notice when
// the process has none). Tools, benchmarks and fuzzers that want silence point it elsewhere.
extern void (*ProgressMark)();

// Container bytes the last DecodePayload consumed: 8 header bytes plus every group it read.
// A well-formed payload's consumption equals its size.
std::uint64_t ConsumedBytes();

}  // namespace setup::engine
