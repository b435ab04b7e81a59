// Decoder of the payload container (an 8-byte header and an LZSS token stream).
// [Contract to be completed by the decoder's author: what it reads, what it writes, and that it
//  stays within its buffers for any input.]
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
// DecodedSize bytes to output. Writes one "." to standard error every 256 groups.
void DecodePayload(PayloadSource& source, OutputStream& output);

// Container bytes the last DecodePayload consumed: 8 header bytes plus every group it read.
// A well-formed payload's consumption equals its size.
std::uint64_t ConsumedBytes();

}  // namespace setup::engine
