#include "tools/ypack/Packer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "engine/PayloadDecoder.h"

namespace setup::ypack {
namespace {

constexpr int kLengthCount = static_cast<int>(kMatchLengths.size());
constexpr std::size_t kMaxLength = kMatchLengths[kLengthCount - 1];
constexpr std::size_t kWindow = kMaxDistance;  // zeros standing before the data, and the reach back

// Largest table index whose length is at most n, or -1.
int LargestIndexUpTo(std::size_t n) {
    int t = -1;
    while (t + 1 < kLengthCount && kMatchLengths[t + 1] <= n) ++t;
    return t;
}

// Smallest table index whose length is at least n (n <= 128).
int SmallestIndexFrom(std::size_t n) {
    int t = 0;
    while (kMatchLengths[t] < n) ++t;
    return t;
}

// What the parse needs to know of each position p of the data.
struct Matches {
    // Largest table index t with a match of at least kMatchLengths[t] bytes that stays inside the
    // data, or -1; and a distance that gives it. The same distance serves every shorter length:
    // a match's prefix is a match.
    std::vector<std::int8_t> best;
    std::vector<std::uint16_t> bestDistance;
    // Near the end (fewer than 128 bytes left): a distance at which all the remaining bytes match,
    // or 0. A match of the next table length then ends the data, its surplus dropped.
    std::vector<std::uint16_t> finishDistance;
};

// Finds, for every position, the longest table length that has a match, exactly.
//
// The data is seen as Z = 4,095 zeros followed by the data, which is what the decoder's history
// holds. A match of length L at data position p and distance d (1..4,095) exists exactly when the
// L bytes of Z from z = p + 4,095 occur at z - d (overlap allowed: copying byte by byte makes the
// source and the copy the same string). So "some match of length >= L" is the question "does this
// L-gram occur starting in [z - 4,095, z - 1]", and the most recent earlier occurrence answers it.
// For each of the 16 lengths a hash table with chains (most recent first) gives that occurrence:
// the chain is walked only while inside the window, every candidate's content is compared, so
// hash collisions cost time but never change an answer. Lengths are nested (a match of length L
// holds one of every shorter length), so a binary search over the table finds the longest.
// The zero-prefixed data Z with, for each table length, the positions entered so far, by the hash
// of the gram that starts there.
class GramIndex {
public:
    explicit GramIndex(std::span<const std::uint8_t> data) : z_(kWindow + data.size(), 0) {
        std::copy(data.begin(), data.end(), z_.begin() + kWindow);
        power_[0] = 1;
        for (std::size_t i = 1; i <= kMaxLength; ++i) power_[i] = power_[i - 1] * kBase;
        // Entries older than the window are never followed, so the chains live in a ring of 4,096
        // positions, or fewer when fewer positions are entered at all; the hash tables are sized
        // to the entries a window can hold. (Small inputs, as in fuzzing, then set up little memory.)
        const std::size_t entered = data.size() + kMaxLength;
        ring_ = std::min<std::size_t>(4096, std::bit_ceil(entered));
        bucketBits_ = std::clamp(static_cast<int>(std::bit_width(std::min<std::size_t>(entered, 4096))) + 3, 8, 15);
        head_.assign(std::size_t{kLengthCount} << bucketBits_, -1);
        chain_.assign(kLengthCount * ring_, -1);
        chainHash_.assign(kLengthCount * ring_, 0);
    }

    const std::uint8_t* At(std::size_t at) const { return &z_[at]; }

    // Most recent start j in [at - window, at) where the gram of length kMatchLengths[t] at `at`
    // occurs and goes on to match `need` bytes in all (need >= the gram), or -1.
    std::int64_t Recent(std::size_t at, int t, std::size_t need) {
        const std::uint64_t h = GramHash(at, t);
        const std::int64_t oldest = static_cast<std::int64_t>(at) - static_cast<std::int64_t>(kWindow);
        for (std::int64_t j = head_[BucketOf(h, t)]; j >= oldest; j = chain_[Slot(t, j)]) {
            if (chainHash_[Slot(t, j)] == h && std::memcmp(&z_[static_cast<std::size_t>(j)], &z_[at], need) == 0)
                return j;
        }
        return -1;
    }

    void Insert(std::size_t at) {
        for (int t = 0; t < kLengthCount && at + kMatchLengths[t] <= z_.size(); ++t) {
            const std::uint64_t h = GramHash(at, t);
            std::int32_t& first = head_[BucketOf(h, t)];
            chain_[Slot(t, static_cast<std::int64_t>(at))] = first;
            chainHash_[Slot(t, static_cast<std::int64_t>(at))] = h;
            first = static_cast<std::int32_t>(at);
        }
    }

private:
    static constexpr std::uint64_t kBase = 0x100000001B3ull;

    // Polynomial hashes of prefixes, kept in a ring: the grams read reach at most 128 ahead.
    std::uint64_t PrefixAt(std::size_t i) {
        while (prefixKnown_ < i) {
            prefix_[(prefixKnown_ + 1) & 255] = prefix_[prefixKnown_ & 255] * kBase + z_[prefixKnown_] + 1;
            ++prefixKnown_;
        }
        return prefix_[i & 255];
    }
    std::uint64_t GramHash(std::size_t at, int t) {
        const std::size_t len = kMatchLengths[t];
        return PrefixAt(at + len) - PrefixAt(at) * power_[len];
    }
    std::size_t BucketOf(std::uint64_t h, int t) const {
        return (static_cast<std::size_t>(t) << bucketBits_) |
               static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits_));
    }
    std::size_t Slot(int t, std::int64_t j) const {
        return static_cast<std::size_t>(t) * ring_ + (static_cast<std::size_t>(j) & (ring_ - 1));
    }

    std::vector<std::uint8_t> z_;
    std::array<std::uint64_t, kMaxLength + 1> power_{};
    std::array<std::uint64_t, 256> prefix_{};
    std::size_t prefixKnown_ = 0;  // prefix_[i & 255] is valid for i <= prefixKnown_
    std::size_t ring_ = 0;
    int bucketBits_ = 0;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> chain_;
    std::vector<std::uint64_t> chainHash_;
};

Matches FindMatches(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    Matches m;
    m.best.assign(n, -1);
    m.bestDistance.assign(n, 0);
    m.finishDistance.assign(n, 0);
    GramIndex index(data);

    // Of the zeros only the last 128 positions are entered: further back every gram is all zeros
    // like one entered here, and a chain walk stops at the most recent equal gram anyway.
    for (std::size_t at = kWindow - kMaxLength; at < kWindow; ++at) index.Insert(at);

    std::size_t carriedLength = 0;  // a match at p - 1 of this length gives one of length - 1 at p
    std::uint16_t carriedDistance = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t at = p + kWindow;
        const std::size_t left = n - p;
        int lo = -1;
        std::uint16_t loDistance = 0;
        if (carriedLength > 3) {
            lo = LargestIndexUpTo(std::min(carriedLength - 1, left));
            loDistance = carriedDistance;
        }
        int hi = LargestIndexUpTo(std::min(left, kMaxLength)) + 1;  // first index known not to fit
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            const std::int64_t j = index.Recent(at, mid, kMatchLengths[mid]);
            if (j >= 0) {
                lo = mid;
                loDistance = static_cast<std::uint16_t>(static_cast<std::int64_t>(at) - j);
            } else {
                hi = mid;
            }
        }
        m.best[p] = static_cast<std::int8_t>(lo);
        m.bestDistance[p] = loDistance;
        carriedLength = lo >= 0 ? kMatchLengths[lo] : 0;
        carriedDistance = loDistance;

        if (left < kMaxLength) {
            // The whole rest of the data at some distance, for the last 127 positions. A match of
            // all `left` bytes holds one of the longest table length found, so its start is on
            // that length's chain; under 3 bytes there is no chain, and a scan is short.
            std::int64_t j = -1;
            if (lo >= 0) {
                j = index.Recent(at, lo, left);
            } else if (left < 3) {
                for (std::size_t d = 1; d <= kWindow && j < 0; ++d)
                    if (std::memcmp(index.At(at - d), index.At(at), left) == 0) j = static_cast<std::int64_t>(at - d);
            }
            if (j >= 0) m.finishDistance[p] = static_cast<std::uint16_t>(static_cast<std::int64_t>(at) - j);
        }
        index.Insert(at);
    }
    return m;
}

Item Literal(std::uint8_t byte) {
    Item item;
    item.literal = byte;
    return item;
}

Item Match(int t, std::uint16_t distance) {
    Item item;
    item.isMatch = true;
    item.lengthIndex = static_cast<std::uint8_t>(t);
    item.distance = distance;
    return item;
}

}  // namespace

// Cost model. With n items (n >= 1) of which m are matches, the container holds the header (8),
// one flag byte per group (ceil(n/8)), one byte per literal and two per match, and the padding
// of the last group, 8 * ceil(n/8) - n literals of one byte each (the cheapest item there is):
//     size = 8 + ceil(n/8) + (n - m) + 2m + 8 * ceil(n/8) - n = 8 + 9 * ceil(n/8) + m.
// The distance never changes the cost, only whether a match exists. So the parse is a shortest
// path over states (position, n mod 8): an item costs its bytes, plus the flag byte when it opens
// a group (n mod 8 = 0 before it), and the end state pays its padding. Every table length that
// fits is tried at every position, so the result is exact, not a heuristic.
std::vector<Item> OptimalParse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    if (n == 0) return {};
    const Matches matches = FindMatches(data);

    constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint8_t kLiteralStep = 0;  // else 1 + table index
    // Costs for positions p..p+128 in a ring; the steps taken, for every state, in full.
    std::vector<std::array<std::uint32_t, 8>> cost(256);
    for (auto& c : cost) c.fill(kUnreached);
    std::vector<std::uint8_t> step(n * 8, kLiteralStep);
    std::array<std::uint32_t, 8> endFrom{};  // the last item may run past the end: where it starts
    std::array<std::uint8_t, 8> endStep{};
    cost[0][0] = 0;

    auto relax = [&](std::size_t to, std::size_t k, std::uint32_t value, std::uint8_t how, std::size_t from) {
        std::uint32_t& c = cost[to & 255][k];
        if (value >= c) return;
        c = value;
        if (to == n) {
            endFrom[k] = static_cast<std::uint32_t>(from);
            endStep[k] = how;
        } else {
            step[to * 8 + k] = how;
        }
    };

    for (std::size_t p = 0; p < n; ++p) {
        auto& here = cost[p & 255];
        const int best = matches.best[p];
        const bool finishes = matches.finishDistance[p] != 0;
        const int finishIndex = finishes ? SmallestIndexFrom(std::max<std::size_t>(n - p, 3)) : 0;
        for (std::size_t k = 0; k < 8; ++k) {
            if (here[k] == kUnreached) continue;
            const std::uint32_t base = here[k] + (k == 0 ? 1 : 0);
            const std::size_t next = (k + 1) & 7;
            relax(p + 1, next, base + 1, kLiteralStep, p);
            for (int t = 0; t <= best; ++t)
                relax(p + kMatchLengths[t], next, base + 2, static_cast<std::uint8_t>(1 + t), p);
            if (finishes) relax(n, next, base + 2, static_cast<std::uint8_t>(1 + finishIndex), p);
        }
        here.fill(kUnreached);  // this slot is reused for position p + 256
    }

    const auto& atEnd = cost[n & 255];
    std::size_t bestK = 0;
    std::uint64_t bestTotal = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t k = 0; k < 8; ++k) {
        if (atEnd[k] == kUnreached) continue;
        const std::uint64_t total = std::uint64_t{atEnd[k]} + ((8 - k) & 7);
        if (total < bestTotal) {
            bestTotal = total;
            bestK = k;
        }
    }

    // Walk back from the end.
    std::vector<Item> items;
    std::size_t k = bestK;
    std::size_t p = endFrom[k];
    auto matchAt = [&](std::size_t at, int t) {
        const bool pastEnd = at + kMatchLengths[t] > n;
        return Match(t, pastEnd ? matches.finishDistance[at] : matches.bestDistance[at]);
    };
    items.push_back(endStep[k] == kLiteralStep ? Literal(data[p]) : matchAt(p, endStep[k] - 1));
    k = (k + 7) & 7;
    while (p > 0) {
        const std::uint8_t how = step[p * 8 + k];
        if (how == kLiteralStep) {
            p -= 1;
            items.push_back(Literal(data[p]));
        } else {
            p -= kMatchLengths[how - 1];
            items.push_back(matchAt(p, how - 1));
        }
        k = (k + 7) & 7;
    }
    std::reverse(items.begin(), items.end());
    return items;
}

std::vector<Item> GreedyParse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    if (n == 0) return {};
    const Matches matches = FindMatches(data);
    std::vector<Item> items;
    for (std::size_t p = 0; p < n;) {
        const int best = matches.best[p];
        if (matches.finishDistance[p] != 0 && n - p >= 2 && (best < 0 || kMatchLengths[best] < n - p)) {
            items.push_back(Match(SmallestIndexFrom(std::max<std::size_t>(n - p, 3)), matches.finishDistance[p]));
            p = n;
        } else if (best >= 0) {
            items.push_back(Match(best, matches.bestDistance[p]));
            p += kMatchLengths[best];
        } else {
            items.push_back(Literal(data[p]));
            p += 1;
        }
    }
    return items;
}

std::size_t ContainerSize(const std::vector<Item>& items) {
    const std::size_t groups = std::max<std::size_t>(1, (items.size() + 7) / 8);
    const auto matchCount =
        static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.isMatch; }));
    return engine::kHeaderSize + 9 * groups + matchCount;
}

std::vector<std::uint8_t> WriteContainer(std::size_t decodedSize, const std::vector<Item>& items) {
    if (decodedSize > kMaxDecodedSize)
        throw Error("input is " + std::to_string(decodedSize) + " bytes; a container holds at most " +
                    std::to_string(kMaxDecodedSize));
    const std::size_t size = ContainerSize(items);
    if (size - engine::kHeaderSize > kMaxPackedSize)
        throw Error("token stream would be " + std::to_string(size - engine::kHeaderSize) +
                    " bytes; the header holds at most " + std::to_string(kMaxPackedSize));

    std::vector<std::uint8_t> out;
    out.reserve(size);
    const auto header = engine::ContainerHeaderBytes(static_cast<std::uint32_t>(decodedSize),
                                                     static_cast<std::uint32_t>(size - engine::kHeaderSize));
    out.assign(header.begin(), header.end());

    // The decoder reads whole groups, and at least one: pad with literals, whose output is dropped.
    const std::size_t padded = std::max<std::size_t>(8, (items.size() + 7) / 8 * 8);
    for (std::size_t g = 0; g < padded; g += 8) {
        const std::size_t flagAt = out.size();
        out.push_back(0);
        for (std::size_t i = g; i < g + 8; ++i) {
            if (i >= items.size()) {
                out.push_back(0);
                continue;
            }
            const Item& item = items[i];
            if (!item.isMatch) {
                out.push_back(item.literal);
                continue;
            }
            out[flagAt] = static_cast<std::uint8_t>(out[flagAt] | (0x80 >> (i - g)));
            out.push_back(static_cast<std::uint8_t>((item.distance & 0x0F) << 4 | item.lengthIndex));
            out.push_back(static_cast<std::uint8_t>(item.distance >> 4));
        }
    }
    return out;
}

namespace {

class VectorOutput : public engine::OutputStream {
public:
    std::vector<std::uint8_t> bytes;
    void Append(const std::uint8_t* data, std::size_t count) override { bytes.insert(bytes.end(), data, data + count); }
};

// The tool decodes quietly: its messages are its own.
class QuietProgress {
public:
    QuietProgress() : saved_(engine::ProgressMark) {
        engine::ProgressMark = [] {};
    }
    ~QuietProgress() { engine::ProgressMark = saved_; }
    QuietProgress(const QuietProgress&) = delete;
    QuietProgress& operator=(const QuietProgress&) = delete;

private:
    void (*saved_)();
};

}  // namespace

std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> container) {
    using engine::ContainerFault;
    const std::size_t size = container.size();
    switch (engine::CheckContainerHeader(container.data(), size)) {
    case ContainerFault::None:
        break;
    case ContainerFault::TooShort:
        throw Error("too short for a container header (" + std::to_string(size) + " bytes)");
    case ContainerFault::NoMagic:
        throw Error("not a container (magic is not \"YP\")");
    default:  // SizeMismatch
        throw Error("header gives " + std::to_string(engine::ParseContainerHeader(container.data()).packedSize) +
                    " bytes of token stream, the file holds " + std::to_string(size - engine::kHeaderSize));
    }

    engine::SpanSource source(container);
    VectorOutput output;
    output.bytes.reserve(engine::ParseContainerHeader(container.data()).decodedSize);
    {
        QuietProgress quiet;
        engine::DecodeContainer(source, output);
    }
    const std::uint64_t consumed = engine::ConsumedBytes();
    switch (engine::CheckConsumption(consumed, size)) {
    case ContainerFault::None:
        return std::move(output.bytes);
    case ContainerFault::CutShort:
        throw Error("token stream is cut short: decoding needs " + std::to_string(consumed) +
                    " bytes, the file holds " + std::to_string(size));
    default:  // LeftOver
        throw Error("token stream ends at byte " + std::to_string(consumed) + " of " + std::to_string(size) +
                    ": bytes left over");
    }
}

}  // namespace setup::ypack
