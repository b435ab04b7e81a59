#include "engine/PayloadDecoder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace setup::engine {

std::uint8_t InputBuffer[2 * kBlockSize];
std::uint32_t InputPos;
std::uint8_t OutputBuffer[2 * kBlockSize];
std::uint32_t OutputFill;
std::uint8_t RingWindow[kBlockSize];
std::uint32_t RingPos;
std::uint32_t DecodedSize;
std::uint32_t Produced;
std::uint32_t GroupCount;

namespace {

constexpr std::uint32_t kBlock = kBlockSize;  // 32-bit copy for the index arithmetic
constexpr std::uint32_t kRingMask = kBlock - 1;

// Bytes that refills moved out of InputBuffer during the last payload.
std::uint64_t refilledBytes = 0;

void WriteDot() { std::fputc('.', stderr); }

// How the history is kept.
//
// The plain algorithm stores every output byte twice, in OutputBuffer and in RingWindow, and reads
// matches from the ring, byte by byte with a mask. Here the ring is written only when a block is
// flushed: OutputBuffer holds the bytes since the last flush, [appended, produced), and RingWindow
// holds the block flushed before them, [appended - 16,384, appended), or zeros before the first
// flush. Blocks are 16,384 bytes and the ring is 16,384 cells, so after a flush the ring is a
// plain copy of the block: cell c holds byte appended - 16,384 + c. A match reaches back at most
// 16,384 bytes (distance 0), so its source lies in these two ranges:
// - in OutputBuffer when its effective distance D (distance, or 16,384 for 0) is at most
//   OutputFill: a linear copy inside one array that cannot wrap;
// - otherwise it starts in RingWindow at cell 16,384 + OutputFill - D, runs for at most
//   D - OutputFill bytes without reaching the ring's end, and carries on from OutputBuffer[0].
// The ring ends each payload in the state the plain algorithm leaves (SyncRing).

// Copies 16 bytes through a register: the whole source is read before anything is stored.
inline void Copy16(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t chunk[16];
    std::memcpy(chunk, src, 16);
    std::memcpy(dst, chunk, 16);
}

// Smallest multiple of d (1..15) that is at least 16.
constexpr std::uint8_t kPeriodStep[16] = {0, 16, 16, 18, 16, 20, 18, 21, 16, 18, 20, 22, 24, 26, 28, 30};

// A match whose source lies wholly in OutputBuffer: len bytes from distance d back, d >= 1.
// Equal to copying one byte at a time. A 16-byte step is taken only where all 16 bytes it reads
// are already final before the step:
// - d >= 16: each step reads from at least 16 bytes back;
// - a match no longer than d: the step's first len bytes come from before the destination, the
//   rest of the step lands beyond the match and is overwritten by later items before anything
//   reads it;
// - a shorter period: the first 16 bytes go one at a time (each may be the one just written);
//   from there the copy repeats with period d, so each byte equals the one a multiple of d back,
//   and steps read from the smallest multiple of d that is at least 16 back.
// At most 15 bytes beyond the match are written; nothing before the destination is.
inline void CopyMatch(std::uint8_t* dst, std::uint32_t d, std::uint32_t len) {
    const std::uint8_t* src = dst - d;
    if (d >= 16) {
        for (std::uint32_t i = 0; i < len; i += 16) Copy16(dst + i, src + i);
    } else if (len <= d) {
        Copy16(dst, src);
    } else if (d == 1) {
        std::memset(dst, *src, len);
    } else {
        const std::uint32_t head = len < 16 ? len : 16;
        for (std::uint32_t i = 0; i < head; ++i) dst[i] = src[i];
        const std::uint32_t step = kPeriodStep[d];
        for (std::uint32_t i = 16; i < len; i += 16) Copy16(dst + i, dst + i - step);
    }
}

// A match that needs care: a period under 16 bytes, more than 16 bytes, or a source that starts
// in RingWindow (see "How the history is kept").
void ReachBack(std::uint8_t* out, std::uint32_t fill, std::uint32_t d, std::uint32_t len) {
    if (d <= fill) {
        CopyMatch(out + fill, d, len);
        return;
    }
    const std::uint32_t fromRing = len < d - fill ? len : d - fill;
    std::memcpy(out + fill, RingWindow + (kBlock + fill - d), fromRing);
    if (fromRing < len) CopyMatch(out + fill + fromRing, d, len - fromRing);
}

// Brings RingWindow up to what byte-by-byte storing would leave after `fill` bytes past the last
// flush: byte appended + i sits in cell i & 0x3FFF.
void SyncRing(std::uint32_t fill) {
    if (fill <= kBlockSize) {
        std::memcpy(RingWindow, OutputBuffer, fill);
    } else {
        std::memcpy(RingWindow, OutputBuffer, kBlockSize);
        std::memcpy(RingWindow, OutputBuffer + kBlockSize, fill - kBlockSize);
    }
}

}  // namespace

void (*ProgressMark)() = WriteDot;

std::size_t SpanSource::Read(std::uint8_t* destination, std::size_t count) {
    const std::size_t n = std::min(count, bytes_.size() - position_);
    if (n != 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::uint64_t ConsumedBytes() { return refilledBytes + InputPos; }

ContainerHeader StartContainer(PayloadSource& source) {
    source.Read(InputBuffer, sizeof InputBuffer);
    const ContainerHeader header = ParseContainerHeader(InputBuffer);
    DecodedSize = header.decodedSize;
    OutputFill = 0;
    Produced = 0;
    return header;
}

ContainerHeader DecodeContainer(PayloadSource& source, OutputStream& output) {
    const ContainerHeader header = StartContainer(source);
    DecodePayload(source, output);
    return header;
}

// Bounds, for any input: a group starts with InputPos < 16,384 (the refill below brings it back)
// and reads at most 17 bytes, plus up to 8 beyond them in a literal copy; it starts with
// OutputFill < 16,384 (a flush follows any fill of 16,384 unless the output is complete, and
// then the loop ends) and writes at most 1,024 bytes, plus up to 15 beyond them in a copy's
// spill. Both stay far inside the 32,768-byte buffers, so nothing is checked per item, and every
// match reads either OutputBuffer behind OutputFill or RingWindow below its end.
void DecodePayload(PayloadSource& source, OutputStream& output) {
    std::memset(RingWindow, 0, sizeof RingWindow);
    refilledBytes = 0;

    const std::uint8_t* const in = InputBuffer;
    std::uint8_t* const out = OutputBuffer;
    std::uint32_t ip = 8;
    std::uint32_t fill = 0;
    std::uint64_t appended = 0;  // bytes appended to the output so far
    std::uint32_t groups = 0;
    const std::uint64_t size = DecodedSize;  // 64-bit: the loop test cannot wrap, whatever it holds

    // The globals are brought up to date before every call out, so a hook or a failing append
    // sees the state of the plain algorithm (apart from the ring, which is synced at the end).
    auto publish = [&] {
        InputPos = ip;
        OutputFill = fill;
        Produced = static_cast<std::uint32_t>(appended + fill);
        RingPos = static_cast<std::uint32_t>(appended + fill) & kRingMask;
        GroupCount = groups;
    };

    do {
        // One group: a flag byte and eight items. The flag bits sit at the top of `flags` with a
        // sentinel bit after the eighth; shifting out each item's bit as it is decoded, the
        // leading zeros count the literals before the next match, and the sentinel alone at the
        // top ends the group.
        std::uint32_t flags = std::uint32_t{in[ip++]} << 24 | 0x00800000u;
        for (;;) {
            // A run of literals (possibly none) is one 8-byte copy; the bytes past the run are
            // overwritten by the next item or lie beyond the group's output.
            const auto run = static_cast<std::uint32_t>(std::countl_zero(flags));
            std::uint8_t chunk[8];
            std::memcpy(chunk, in + ip, 8);
            std::memcpy(out + fill, chunk, 8);
            ip += run;
            fill += run;
            flags <<= run;
            if (flags == 0x80000000u) break;

            // A match. Most lie 16 or more bytes back inside OutputBuffer and are at most 16
            // long: one 16-byte step (see CopyMatch). The others go the long way.
            const std::uint32_t b1 = in[ip];
            const std::uint32_t b2 = in[ip + 1];
            ip += 2;
            const std::uint32_t len = kMatchLengths[b1 & 0x0F];
            const std::uint32_t d = ((((b1 >> 4) | (b2 << 4)) - 1) & kRingMask) + 1;  // distance 0 is 16,384
            if (d >= 16 && d <= fill && len <= 16) {
                Copy16(out + fill, out + fill - d);
            } else {
                ReachBack(out, fill, d, len);
            }
            fill += len;
            flags <<= 1;
        }

        // Input refill, once per group.
        if (ip >= kBlock) {
            ip -= kBlock;
            std::memcpy(InputBuffer, InputBuffer + kBlockSize, kBlockSize);
            refilledBytes += kBlockSize;
            publish();
            source.Read(InputBuffer + kBlockSize, kBlockSize);
        }

        // Output flush, once per group; never past DecodedSize, so surplus is never appended.
        if (fill >= kBlock && appended + kBlockSize <= size) {
            publish();
            output.Append(out, kBlockSize);
            std::memcpy(RingWindow, out, kBlockSize);
            std::memcpy(out, out + kBlockSize, fill - kBlockSize);
            fill -= kBlock;
            appended += kBlockSize;
        }

        if (groups % 256 == 0) {
            publish();
            ProgressMark();
        }
        ++groups;
    } while (appended + fill < size);

    SyncRing(fill);
    publish();

    // Final flush: the whole blocks went out above; the rest is the head of OutputBuffer.
    const std::uint32_t rest = static_cast<std::uint32_t>(size - appended);
    if (rest != 0) output.Append(out, rest);
}

}  // namespace setup::engine
