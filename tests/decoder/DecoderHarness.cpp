/*
 * Builds containers token by token, runs the real decoder on them while noting its reads, appends
 * and progress marks, and decodes them again with plain code for comparison. TokenWriter keeps two
 * results in step: the packed stream and the bytes it should decode to. Decode works on the
 * engine's global buffers and counters, so its final state must be read before another run starts,
 * while ReferenceDecode keeps its state in local variables. Both fill a DecodeRun with the same
 * kinds of entries, which lets a test compare them one by one.
 */
#include "tests/decoder/DecoderHarness.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#include "engine/PayloadDecoder.h"

namespace setup::engine::test {
namespace {

constexpr std::size_t kBlock = kBlockSize;

// The state a call out sees, from the decoder's globals or the reference's own storage.
using StateAtCallOut = std::function<DecoderState()>;

// The decoder's globals at a call out: all but RingWindow, which it brings up to date only at
// the end.
DecoderState CallOutState() {
    DecoderState state = CurrentState();
    state.ring.clear();
    return state;
}

// The decoder's source, with every read it makes recorded.
class RecordingSource : public SpanSource {
public:
    // The state comes from a function because both decoders use this class: Decode passes the one
    // that reads the globals, ReferenceDecode a lambda over its own variables.
    RecordingSource(std::span<const std::uint8_t> bytes, DecodeRun& run, StateAtCallOut state)
        : SpanSource(bytes), run_(run), state_(std::move(state)) {}
    std::size_t Read(std::uint8_t* destination, std::size_t count) override {
        // Recorded before the bytes are fetched, so the state shows the input buffer as it was
        // when the read was asked for.
        run_.callOuts.push_back({CallOut::Read, state_()});
        const std::size_t n = SpanSource::Read(destination, count);
        run_.readsAsked.push_back(count);
        run_.readsGot.push_back(n);
        return n;
    }

private:
    DecodeRun& run_;
    StateAtCallOut state_;
};

class RecordingOutput : public OutputStream {
public:
    explicit RecordingOutput(DecodeRun& run) : run_(run) {}
    void Append(const std::uint8_t* bytes, std::size_t count) override {
        run_.callOuts.push_back({CallOut::Append, CallOutState()});
        run_.appends.push_back(count);
        run_.output.insert(run_.output.end(), bytes, bytes + count);
    }

private:
    DecodeRun& run_;
};

// The run whose progress marks are being recorded: ProgressMark is a plain function.
DecodeRun* markedRun = nullptr;

}  // namespace

// Must run before an item's own bytes are written, because a group's flag byte comes ahead of its
// eight items. It starts as 0, eight literals, and Match sets bits in it later through flagAt_.
void TokenWriter::Open() {
    if (items_ % 8 == 0) {
        flagAt_ = stream_.size();
        stream_.push_back(0);
    }
}

TokenWriter& TokenWriter::Literal(std::uint8_t byte) {
    Open();
    stream_.push_back(byte);
    plain_.push_back(byte);
    ++items_;
    return *this;
}

TokenWriter& TokenWriter::Literals(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) Literal(b);
    return *this;
}

TokenWriter& TokenWriter::Match(unsigned length, unsigned distance) {
    const auto index =
        std::find(std::begin(kMatchLengths), std::end(kMatchLengths), length) - std::begin(kMatchLengths);
    // Both checks come before Open, so a rejected match leaves the writer unchanged.
    if (index == std::ssize(kMatchLengths) || distance > kMaxDistance) throw std::invalid_argument("no such match");
    Open();
    // The first item of a group owns the top bit: the third one sets 0x80 >> 2 = 0x20. A literal
    // leaves its bit clear.
    stream_[flagAt_] = static_cast<std::uint8_t>(stream_[flagAt_] | (0x80 >> (items_ % 8)));
    // The low four bits of the distance share this byte with the length index, and the rest fill
    // the next one. Distance 100 (0x64) puts 4 in the high half here and 6 in the second byte; 4 +
    // 6 * 16 is 100 again.
    stream_.push_back(static_cast<std::uint8_t>((distance & 0x0F) << 4 | static_cast<unsigned>(index)));
    stream_.push_back(static_cast<std::uint8_t>(distance >> 4));
    const std::size_t back = distance == 0 ? kBlock : distance;
    // Growing plain_ byte by byte lets a match read what it has just added, so a distance shorter
    // than the length repeats the last bytes.
    for (unsigned k = 0; k < length; ++k) {
        const std::size_t at = plain_.size();
        plain_.push_back(at >= back ? plain_[at - back] : 0);
    }
    ++items_;
    return *this;
}

Bytes TokenWriter::Build(std::uint32_t decodedSize) const {
    // Padding goes into a copy, so the writer can take more items and its Items and Plain leave
    // the padding out. An empty writer still gets one group, since the decoder reads one even for
    // DecodedSize 0.
    TokenWriter padded = *this;
    while (padded.items_ == 0 || padded.items_ % 8 != 0) padded.Literal(0);
    // The packed size counts flag bytes and items, padding included, but not the header.
    Bytes out = Header(decodedSize, static_cast<std::uint32_t>(padded.stream_.size()));
    out.insert(out.end(), padded.stream_.begin(), padded.stream_.end());
    return out;
}

Bytes Header(std::uint32_t decodedSize, std::uint32_t packedSize) {
    const auto header = ContainerHeaderBytes(decodedSize, packedSize);
    return Bytes(header.begin(), header.end());
}

DecodeRun Decode(std::span<const std::uint8_t> container, std::uint8_t stale) {
    DecodeRun run;
    std::memset(InputBuffer, stale, sizeof InputBuffer);
    RecordingSource source(container, run, CallOutState);
    RecordingOutput output(run);
    StartContainer(source);
    run.readsAsked.clear();  // only the reads DecodePayload makes are recorded
    run.readsGot.clear();
    run.callOuts.clear();

    // A lambda used as a plain function can't capture, so it finds the run through markedRun. The
    // old hook is put back on both ways out; otherwise a later decode would count its marks in a
    // run that no longer exists.
    auto* const saved = ProgressMark;
    markedRun = &run;
    ProgressMark = [] {
        ++markedRun->marks;
        markedRun->callOuts.push_back({CallOut::Mark, CallOutState()});
    };
    try {
        DecodePayload(source, output);
    } catch (...) {
        ProgressMark = saved;
        throw;
    }
    ProgressMark = saved;
    run.consumed = ConsumedBytes();
    return run;
}

DecoderState CurrentState() {
    return {InputPos,
            OutputFill,
            RingPos,
            DecodedSize,
            Produced,
            GroupCount,
            Bytes(RingWindow, RingWindow + kBlock),
            Bytes(OutputBuffer, OutputBuffer + std::min<std::size_t>(OutputFill, 2 * kBlock)),
            Bytes(InputBuffer, InputBuffer + 2 * kBlock)};
}

ReferenceRun ReferenceDecode(std::span<const std::uint8_t> container, std::uint8_t stale) {
    ReferenceRun ref;
    DecodeRun& run = ref.run;
    Bytes input(2 * kBlock, stale);
    Bytes output(2 * kBlock, 0);
    Bytes ring(kBlock, 0);
    const std::size_t first = std::min(container.size(), 2 * kBlock);
    std::copy_n(container.begin(), first, input.begin());
    const std::uint32_t decodedSize = ParseContainerHeader(input.data()).decodedSize;
    std::uint32_t produced = 0, inputPos = kHeaderSize, outputFill = 0, ringPos = 0, groupCount = 0;
    std::uint64_t appended = 0, refilled = 0;
    // Captures by reference, so each call gives the values of that moment.
    const auto state = [&](bool withRing) {
        return DecoderState{inputPos,
                            outputFill,
                            ringPos,
                            decodedSize,
                            produced,
                            groupCount,
                            withRing ? ring : Bytes(),
                            Bytes(output.begin(), output.begin() + outputFill),
                            input};
    };
    // Begins where the hand-made first copy ended. For a container of 32,768 bytes or less the
    // span is empty and each refill gets 0 bytes.
    RecordingSource source(container.subspan(first), run, [&] { return state(false); });

    // DecodedSize is tested only between groups, so the last group is decoded whole, surplus
    // included. A group takes at most 1 + 8 * 2 = 17 input bytes, so one refill per turn is
    // enough.
    do {
        std::uint8_t flags = input[inputPos++];
        for (int i = 0; i < 8; ++i) {
            if (flags & 0x80) {
                const std::uint32_t b1 = input[inputPos], b2 = input[inputPos + 1];
                inputPos += 2;
                const std::uint32_t length = kMatchLengths[b1 & 0x0F];
                const std::uint32_t distance = (b1 >> 4) + b2 * 16;
                // The subtraction may wrap, and the mask brings it back into the ring: ringPos 1
                // with distance 4 gives 16,381. Distance 0 gives ringPos itself, the oldest byte,
                // which is still zero if the ring hasn't been filled that far.
                std::uint32_t from = (ringPos - distance) & 0x3FFF;
                for (std::uint32_t k = 0; k < length; ++k) {
                    const std::uint8_t byte = ring[from];
                    output[outputFill] = byte;
                    ring[ringPos] = byte;
                    ++outputFill;
                    from = (from + 1) & 0x3FFF;
                    ringPos = (ringPos + 1) & 0x3FFF;
                }
                produced += length;
            } else {
                const std::uint8_t byte = input[inputPos++];
                output[outputFill] = byte;
                ring[ringPos] = byte;
                ++outputFill;
                ringPos = (ringPos + 1) & 0x3FFF;
                produced += 1;
            }
            flags = static_cast<std::uint8_t>(flags << 1);
        }
        // Refill, append and mark must stay in this order, as the call outs are compared by
        // position and by the state each one sees.
        if (inputPos >= kBlock) {
            inputPos -= static_cast<std::uint32_t>(kBlock);
            std::copy_n(input.begin() + kBlock, kBlock, input.begin());
            refilled += kBlock;
            source.Read(input.data() + kBlock, kBlock);
        }
        // produced equals appended + outputFill, so when the second test refuses a full block,
        // produced is already past decodedSize and the loop ends. With decodedSize 16,380 and
        // 16,390 bytes produced, nothing is appended here and the tail below takes 16,380.
        if (outputFill >= kBlock && appended + kBlock <= decodedSize) {
            run.callOuts.push_back({CallOut::Append, state(false)});
            run.appends.push_back(kBlock);
            run.output.insert(run.output.end(), output.begin(), output.begin() + kBlock);
            appended += kBlock;
            outputFill -= static_cast<std::uint32_t>(kBlock);
            std::copy_n(output.begin() + kBlock, kBlock, output.begin());
        }
        // Tested before the increment, so groups 0, 256 and 512 make marks.
        if (groupCount % 256 == 0) {
            ++run.marks;
            run.callOuts.push_back({CallOut::Mark, state(false)});
        }
        ++groupCount;
    } while (produced < decodedSize);
    const std::size_t rest = decodedSize % kBlock;
    if (rest != 0) {
        run.callOuts.push_back({CallOut::Append, state(false)});
        run.appends.push_back(rest);
        run.output.insert(run.output.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(rest));
    }
    // Each refill moved inputPos back by 16,384, so adding those steps gives the position in the
    // container. It counts whole blocks even where a read came up short.
    run.consumed = refilled + inputPos;
    ref.state = state(true);
    return ref;
}

}  // namespace setup::engine::test
