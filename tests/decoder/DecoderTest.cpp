// DecodePayload: the format's edge cases, and the fast decoder held against a byte-by-byte one on
// random containers, well-formed and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <sstream>
#include <string>

#include "engine/PayloadDecoder.h"
#include "tests/decoder/DecoderHarness.h"
#include "tests/support/TestCost.h"

namespace setup::engine::test {
namespace {

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. The
// low eight bits of each number are kept.
Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// n must not exceed bytes.size(), as nothing here checks it.
Bytes Head(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Groups of eight literals: `groups` groups, decoding to 8 * groups bytes.
TokenWriter LiteralGroups(std::size_t groups) {
    TokenWriter w;
    w.Literals(RandomBytes(groups * 8, 7));
    return w;
}

// Where the decoder's call outs first differ from the reference's, or "" when they agree in kind,
// order and the state each one sees.
std::string CallOutDifference(const std::vector<CallOut>& got, const std::vector<CallOut>& expected) {
    // Runs to the longer of the two lists; the two size checks below return before an index could
    // pass the end of the shorter one.
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        std::ostringstream out;
        out << "call out " << i << ": ";
        if (i == got.size()) return out.str() + "missing";
        if (i == expected.size()) return out.str() + "one too many";
        if (got[i] == expected[i]) continue;
        const DecoderState &g = got[i].state, &e = expected[i].state;
        out << static_cast<char>(got[i].kind) << " where the reference has " << static_cast<char>(expected[i].kind);
        const struct {
            const char* name;
            std::uint32_t got, expected;
        } fields[] = {
            {"InputPos", g.inputPos, e.inputPos}, {"OutputFill", g.outputFill, e.outputFill},
            {"RingPos", g.ringPos, e.ringPos},    {"DecodedSize", g.decodedSize, e.decodedSize},
            {"Produced", g.produced, e.produced}, {"GroupCount", g.groupCount, e.groupCount},
        };
        // Lists every counter that differs, not just the first, since one wrong step usually
        // shifts several of them.
        for (const auto& f : fields)
            if (f.got != f.expected) out << ", " << f.name << " " << f.got << " not " << f.expected;
        if (g.outputHead != e.outputHead) out << ", OutputBuffer differs";
        if (g.inputBuffer != e.inputBuffer) out << ", InputBuffer differs";
        return out.str();
    }
    return "";
}

struct EdgeCase {
    std::string name;
    std::function<TokenWriter()> tokens;
    std::uint32_t decodedSize;
    std::vector<std::size_t> appends;  // expected Append sizes
    std::size_t marks;
};

// The expected output is always the plain rule's bytes cut to DecodedSize, and the container is
// always consumed exactly.
std::vector<EdgeCase> EdgeCases() {
    // The order counts: LongContainerReadsItsTailShortThenEmpty takes the case at index 9, so a
    // new case belongs after that one.
    return {
        {"surplus of the last group is dropped",
         [] {
             return TokenWriter().Literals(Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
         },
         5,
         {5},
         1},
        {"literal then distance 4 length 3 gives three zeros",
         [] { return TokenWriter().Literal(0x10).Match(3, 4); },
         4,
         {4},
         1},
        {"distance 1 length 128 repeats the byte",
         [] { return TokenWriter().Literal('x').Match(128, 1); },
         129,
         {129},
         1},
        {"distance 0 before 16,384 bytes gives zeros",
         [] { return TokenWriter().Literal(7).Literal(9).Match(8, 0).Literal(5); },
         11,
         {11},
         1},
        {"distance 0 after 16,384 bytes gives the byte 16,384 back",
         [] {
             TokenWriter w;
             w.Literals(RandomBytes(16384, 3));
             // The 16,384 literals fill 2,048 groups and these matches open one more, so 2,049
             // groups give nine marks. The matches repeat the first 259 literals.
             w.Match(128, 0).Match(128, 0).Match(3, 0);
             return w;
         },
         16384 + 259,
         {16384, 259},
         9},
        {"distance 0 while a block is being flushed",
         [] {
             TokenWriter w;
             // The last group starts at byte 16,376 and its first match covers 16,380 to 16,395.
             // That match gives four zeros and then the first twelve literals, crossing the point
             // where the ring wraps and the block fills.
             w.Literals(RandomBytes(16380, 4));
             w.Match(16, 0).Match(16, 0);
             return w;
         },
         16412,
         {16384, 28},
         8},
        {"DecodedSize 0 still reads one group", [] { return TokenWriter(); }, 0, {}, 1},
        {"a multiple of 16,384 ends with a whole block and no partial append",
         [] {
             TokenWriter w;
             // The sum is 100 + 255 * 128 + 16 + 12 = 32,768. These 357 items need 45 groups,
             // hence one mark.
             w.Literals(RandomBytes(100, 5));
             for (int i = 0; i < 255; ++i) w.Match(128, 100);  // period 100: not a divisor of 16,384
             w.Match(16, 100).Match(12, 100);  // 32,768
             return w;
         },
         32768,
         {16384, 16384},
         1},
        {"16,380 with the last group running to 16,390: the surplus crosses the block boundary",
         [] {
             TokenWriter w;
             w.Literals(RandomBytes(8, 6));
             for (int i = 0; i < 15 * 8; ++i) w.Match(128, 8);
             // These eight items fill one group and end at 15,493, still short of 16,380, so the
             // seven matches and the literal after them form the group that overshoots.
             w.Literals(Bytes{1, 2, 3, 4, 5}).Match(64, 8).Match(32, 8).Match(24, 8);  // 15,493
             for (int i = 0; i < 7; ++i) w.Match(128, 8);
             w.Literal(9);  // 16,390
             return w;
         },
         16380,
         {16380},
         1},
        {"a container over 32,768 bytes: refills, the last ones short or empty",
         [] {
             TokenWriter w;
             const Bytes noise = RandomBytes(50000, 8);
             for (std::size_t i = 0; i < noise.size(); ++i) {
                 // The 50,000 literals and 516 matches of 12 decode to 56,192 bytes, which makes
                 // three whole blocks and a tail of 7,040.
                 w.Literal(noise[i]);
                 if (i % 97 == 0) w.Match(12, kMaxDistance);  // reaches back as far as a match can
             }
             return w;
         },
         0,
         {},
         0},  // sizes filled in below
        {"a container of 32,769 bytes: the last refill is one byte, and that byte is a literal",
         [] {
             TokenWriter w;
             w.Match(3, 1);  // 3,640 groups of eight, one a match: 8 + 3,640 + 29,119 + 2 bytes
             // The 29,120 items make 3,640 groups, and 3,640 / 256 rounded up gives 15 marks.
             w.Literals(RandomBytes(29119, 10));
             return w;
         },
         29122,
         {16384, 29122 - 16384},
         15},
        {"255 groups: one mark", [] { return LiteralGroups(255); }, 255 * 8, {255 * 8}, 1},
        {"256 groups: one mark", [] { return LiteralGroups(256); }, 256 * 8, {256 * 8}, 1},
        {"257 groups: two marks", [] { return LiteralGroups(257); }, 257 * 8, {257 * 8}, 2},
        {"512 groups: two marks", [] { return LiteralGroups(512); }, 512 * 8, {512 * 8}, 2},
        {"513 groups: three marks", [] { return LiteralGroups(513); }, 513 * 8, {513 * 8}, 3},
    };
}

TEST(DecodePayload, EdgeCases) {
    for (EdgeCase c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        const TokenWriter tokens = c.tokens();
        // Both fields must be 0 to pick the long case: the case that really has DecodedSize 0
        // expects one mark and so keeps its own numbers.
        if (c.decodedSize == 0 && c.marks == 0) {  // the long one: sized from its items
            c.decodedSize = static_cast<std::uint32_t>(tokens.Plain().size());
            c.appends = {16384, 16384, 16384, c.decodedSize - 3 * 16384};
            // Two divisions rounded up, items to groups and groups to marks: 50,516 items make
            // 6,315 groups and 25 marks.
            c.marks = ((tokens.Items() + 7) / 8 + 255) / 256;
        }
        const Bytes container = tokens.Build(c.decodedSize);
        const DecodeRun run = Decode(container);
        EXPECT_EQ(run.output, Head(tokens.Plain(), c.decodedSize));
        EXPECT_EQ(run.appends, c.appends);
        EXPECT_EQ(run.marks, c.marks);
        EXPECT_EQ(run.consumed, container.size());
        // A read asks for a whole block even when less is left; only the count returned gets
        // smaller.
        for (std::size_t asked : run.readsAsked) EXPECT_EQ(asked, kBlockSize);
        // Catches a decoder that gives the right bytes but refills, appends or marks at another
        // moment or with other counters.
        EXPECT_EQ(CallOutDifference(run.callOuts, ReferenceDecode(container).run.callOuts), "");
    }
}

TEST(DecodePayload, LongContainerReadsItsTailShortThenEmpty) {
    const auto cases = EdgeCases();
    const TokenWriter tokens = cases[9].tokens();
    const Bytes container = tokens.Build(static_cast<std::uint32_t>(tokens.Plain().size()));
    // The two bounds ensure that the second refill is a short one, neither empty nor full, which
    // the expected list below depends on.
    ASSERT_GT(container.size(), 3 * kBlockSize);
    ASSERT_LT(container.size(), 4 * kBlockSize);
    const DecodeRun run = Decode(container);
    // 32,768 bytes first, then blocks: a full one, a short one, and an empty one past the end.
    const std::vector<std::size_t> got = {kBlockSize, container.size() - 3 * kBlockSize, 0};
    EXPECT_EQ(run.readsGot, got);
    EXPECT_EQ(run.output, tokens.Plain());
    EXPECT_EQ(run.consumed, container.size());
}

TEST(DecodePayload, ZerosBeforeTheStartWhateverTheDistance) {
    // Every distance that reaches before the start reads zeros, up to the longest, 4,095.
    for (unsigned distance : {2u, 17u, 255u, 256u, kMaxDistance}) {
        TokenWriter w;
        w.Literal(0xEE).Match(128, distance);
        const Bytes container = w.Build(129);
        const DecodeRun run = Decode(container);
        Bytes expected(129, 0);
        // With distance 17 the literal returns at 17, 34 and so on up to 119. From 255 on, the
        // first multiple lies past the end, so only byte 0 is set.
        for (unsigned p = 0; p < 129; p += distance) expected[p] = 0xEE;  // copies of copies of the literal
        EXPECT_EQ(run.output, expected) << "distance " << distance;
    }
}

// Whatever an earlier payload left, StartContainer sets up the next one: one read of 32,768 bytes
// into InputBuffer, the state the decoder expects, and the source left just after that read.
TEST(StartContainer, ReadsTheFirstBytesAndSetsTheStateFromTheHeader) {
    // Longer than the 32,768 bytes of the first read, so that a byte is left to show where the
    // source stopped.
    Bytes container = RandomBytes(40000, 9);
    const Bytes header = Header(0x0A0B0C, 0x010203);
    std::copy(header.begin(), header.end(), container.begin());
    // Leftovers that differ from the expected values, so a variable StartContainer failed to set
    // would show.
    DecodedSize = 1;
    OutputFill = 77;
    Produced = 99;
    SpanSource source(container);
    const ContainerHeader h = StartContainer(source);
    EXPECT_TRUE(h.hasMagic);
    EXPECT_EQ(h.decodedSize, 0x0A0B0Cu);
    EXPECT_EQ(h.packedSize, 0x010203u);
    EXPECT_EQ(DecodedSize, 0x0A0B0Cu);
    EXPECT_EQ(OutputFill, 0u);
    EXPECT_EQ(Produced, 0u);
    // The header stays at the front of the buffer, which is why decoding starts at kHeaderSize and
    // not at 0.
    EXPECT_EQ(Bytes(InputBuffer, InputBuffer + sizeof InputBuffer), Head(container, sizeof InputBuffer));
    std::uint8_t next = 0;
    ASSERT_EQ(source.Read(&next, 1), 1u);
    EXPECT_EQ(next, container[sizeof InputBuffer]);
}

TEST(DecodePayload, ProgressMarksGoToStandardError) {
    // Marks fall at groups 0, 256 and 512, which gives the three dots expected below.
    const Bytes container = LiteralGroups(513).Build(513 * 8);
    testing::internal::CaptureStderr();
    // Without the counting hook: the default mark.
    {
        SpanSource source(container);
        struct : OutputStream {
            void Append(const std::uint8_t*, std::size_t) override {}
        } output;
        DecodeContainer(source, output);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "...");
}

TEST(DecodePayload, AnAppendFailurePassesThrough) {
    struct Failure {};
    struct : OutputStream {
        void Append(const std::uint8_t*, std::size_t) override { throw Failure{}; }
    } output;
    TokenWriter w;
    w.Literal('a');
    // The stream decodes to 1 + 200 * 128 = 25,601 bytes, and both that and the size of 20,000
    // exceed 16,384. The exception therefore comes from the first whole block, in the middle of
    // decoding, and not from the tail.
    for (int i = 0; i < 200; ++i) w.Match(128, 1);
    const Bytes container = w.Build(20000);
    SpanSource source(container);
    auto* const saved = ProgressMark;
    // Keeps the marks off standard error. EXPECT_THROW catches the exception, so the line that
    // restores the hook is still reached.
    ProgressMark = [] {};
    EXPECT_THROW(DecodeContainer(source, output), Failure);
    ProgressMark = saved;
}

// Random token streams that use every feature (short periods, distance 0, the longest distance,
// every length), and plain random bytes (damaged containers, cut short or not): output, appends,
// reads, marks, the state at each call out, consumption and the whole final state must equal the
// byte-by-byte decoder's.
TEST(DecodePayload, MatchesTheByteByByteAlgorithm) {
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (to repeat a failure, put it in place of random_device)");
    std::mt19937 rng(seed);
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };

    const int rounds = ::test::kCost == ::test::Cost::Dearest ? 100 : 300;  // fresh streams each run
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Bytes container;
        // Every third round uses raw bytes, the other two a well-formed stream.
        if (round % 3 == 2) {
            container = RandomBytes(below(40000), static_cast<std::uint32_t>(rng()));
            if (container.size() >= 8) {
                // Without a small size here, random header bytes could ask for a huge output. The
                // packed size stays random, so it seldom fits the container.
                const auto header =
                    ContainerHeaderBytes(below(512), static_cast<std::uint32_t>(rng()));  // keep runs short
                std::copy(header.begin(), header.end(), container.begin());
            }
        } else {
            TokenWriter w;
            // May be 0; Build then still writes one group of padding.
            const std::uint32_t items = below(30000);
            for (std::uint32_t i = 0; i < items; ++i) {
                const std::uint32_t kind = below(10);
                // Four in ten items are literals, one in ten goes to each special distance below,
                // and two in ten take any distance from 1 to 4,095.
                if (kind < 4) {
                    w.Literal(static_cast<std::uint8_t>(rng()));
                    continue;
                }
                unsigned distance;
                switch (kind) {
                case 4:
                    distance = 0;
                    break;
                case 5:
                    distance = 1 + below(15);
                    break;  // overlapping periods
                case 6:
                    distance = 16 + below(48);
                    break;
                case 7:
                    distance = kMaxDistance - below(8);
                    // Gives 4,088 to 4,095, the far end of what a match can reach.
                    break;
                default:
                    distance = 1 + below(kMaxDistance);
                    break;
                }
                w.Match(kMatchLengths[below(16)], distance);
            }
            const auto plain = static_cast<std::uint32_t>(w.Plain().size());
            // Mostly right; sometimes less (surplus) or more (reads past the stream) than decoded.
            const std::uint32_t choice = below(4);
            // The subtraction is capped at plain, because a short stream minus up to 1,999 would
            // otherwise wrap to a huge unsigned size.
            const std::uint32_t decodedSize = choice == 0   ? plain - std::min(plain, below(2000))
                                              : choice == 1 ? plain + below(3000)
                                                            : plain;
            container = w.Build(decodedSize);
        }
        // Both decoders parse a header first, so a shorter container is filled up with zeros to
        // hold one.
        if (container.size() < kHeaderSize) container.resize(kHeaderSize, 0);
        const auto stale = static_cast<std::uint8_t>(rng());
        // Both runs must get the same stale byte: when decoding goes past the end of a short
        // container, that byte is read as tokens and shapes the output.
        const ReferenceRun expected = ReferenceDecode(container, stale);
        const DecodeRun run = Decode(container, stale);
        // ASSERT ends the test at the first round that differs, so the seed and round in the trace
        // belong to that failure.
        ASSERT_EQ(run.output, expected.run.output);
        ASSERT_EQ(run.appends, expected.run.appends);
        ASSERT_EQ(run.readsAsked, expected.run.readsAsked);
        ASSERT_EQ(run.marks, expected.run.marks);
        ASSERT_EQ(CallOutDifference(run.callOuts, expected.run.callOuts), "");
        ASSERT_EQ(run.consumed, expected.run.consumed);
        // Reads the decoder's globals, so no other decode may come between Decode and this line.
        // It is also the one place where the ring contents are compared, as the call outs leave
        // them empty.
        ASSERT_TRUE(CurrentState() == expected.state);
    }
}

}  // namespace
}  // namespace setup::engine::test
