// Helpers for the decoder tests: containers written item by item, a run of DecodePayload the way
// the installer prepares it with everything it does recorded, and a plain byte-by-byte decoder
// to hold the fast one against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace setup::engine::test {

using Bytes = std::vector<std::uint8_t>;

// Writes a token stream item by item; Build adds the header and pads the last group with zero
// literals (whose output, past DecodedSize, is dropped).
class TokenWriter {
public:
    TokenWriter& Literal(std::uint8_t byte);
    TokenWriter& Literals(std::span<const std::uint8_t> bytes);
    // length must be one of the table's lengths; distance 0..4095.
    TokenWriter& Match(unsigned length, unsigned distance);
    std::size_t Items() const { return items_; }
    Bytes Build(std::uint32_t decodedSize) const;
    // The bytes the items stand for, by the rule in its plainest form: each copied byte is the
    // one `distance` places back (16,384 for distance 0), or zero before the start.
    const Bytes& Plain() const { return plain_; }

private:
    Bytes stream_;
    Bytes plain_;
    std::size_t flagAt_ = 0;
    std::size_t items_ = 0;
    void Open();
};

// Header with any field values, for damaged containers.
Bytes Header(std::uint32_t decodedSize, std::uint32_t packedSize);

// The decoder's state.
struct DecoderState {
    std::uint32_t inputPos, outputFill, ringPos, decodedSize, produced, groupCount;
    Bytes ring;  // RingWindow; left empty at a call out, where the decoder need not keep it
    Bytes outputHead;  // OutputBuffer[0, OutputFill)
    Bytes inputBuffer;  // InputBuffer
    bool operator==(const DecoderState&) const = default;
};
DecoderState CurrentState();

// A call out of DecodePayload and the state it sees.
struct CallOut {
    enum Kind : char { Read = 'r', Append = 'a', Mark = 'm' } kind;
    DecoderState state;
    bool operator==(const CallOut&) const = default;
};

struct DecodeRun {
    Bytes output;
    std::vector<std::size_t> appends;  // size of every Append, in order
    std::vector<std::size_t> readsAsked;  // count asked by every source read after the first
    std::vector<std::size_t> readsGot;  // and what each returned
    std::size_t marks = 0;  // progress marks
    std::vector<CallOut> callOuts;  // every read after the first, append and mark, in order
    std::uint64_t consumed = 0;  // ConsumedBytes()
};

// As DecodeResource does: StartContainer (the first read into InputBuffer, DecodedSize from the
// header, OutputFill and Produced set to 0), then DecodePayload. InputBuffer is filled with
// `stale` first, standing for what an earlier payload left past a short container.
// Progress marks are counted, not written; readsAsked, readsGot and callOuts leave out the first
// read.
DecodeRun Decode(std::span<const std::uint8_t> container, std::uint8_t stale = 0xA5);

// The decoding algorithm step by step, byte by byte, in storage of its own: what DecodePayload
// must match in output, consumption, the state at each call out and the final state. Starts from
// the same InputBuffer contents (stale bytes included) as Decode.
struct ReferenceRun {
    DecodeRun run;
    DecoderState state;
};
ReferenceRun ReferenceDecode(std::span<const std::uint8_t> container, std::uint8_t stale = 0xA5);

}  // namespace setup::engine::test
