// The packer: its containers are the smallest the format allows (checked against brute force on
// small inputs), they decode to their input, and the stand-in containers the build made are what
// the generator and the packer make. The update set is the manifest's, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PayloadDigests.h"
#include "engine/Crc32.h"
#include "tests/decoder/DecoderHarness.h"
#include "tools/standin/StandIn.h"
#include "tools/ypack/Packer.h"

namespace setup::ypack {
namespace {

using engine::test::Bytes;

// The smallest container over every possible parse, by brute force: at each position a literal,
// or a match of any table length for which some distance from 1 to 4,095 copies (byte by byte,
// zeros before the start) bytes equal to the data; the part of a match past the end is free.
// The size is counted byte by byte: header, a flag byte per group, items, padding literals.
std::size_t BruteForceSmallest(const Bytes& data) {
    const std::size_t n = data.size();
    std::vector<std::array<bool, 16>> fits(n);
    for (std::size_t p = 0; p < n; ++p) {
        for (int t = 0; t < 16; ++t) {
            for (std::ptrdiff_t d = 1; d <= kMaxDistance && !fits[p][t]; ++d) {
                bool same = true;
                for (std::size_t i = 0; i < kMatchLengths[t] && p + i < n && same; ++i) {
                    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(p + i) - d;
                    same = (from < 0 ? 0 : data[static_cast<std::size_t>(from)]) == data[p + i];
                }
                fits[p][t] = same;
            }
        }
    }
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::function<void(std::size_t, std::size_t, std::size_t)> walk = [&](std::size_t p, std::size_t items,
                                                                          std::size_t matches) {
        if (p >= n) {
            const std::size_t groups = std::max<std::size_t>(1, (items + 7) / 8);
            const std::size_t padding = groups * 8 - items;
            best = std::min(best, engine::kHeaderSize + groups + (items - matches) + 2 * matches + padding);
            return;
        }
        walk(p + 1, items + 1, matches);
        for (int t = 0; t < 16; ++t)
            if (fits[p][t]) walk(p + kMatchLengths[t], items + 1, matches + 1);
    };
    walk(0, 0, 0);
    return best;
}

TEST(Packer, SmallestContainerAgreesWithBruteForce) {
    std::vector<Bytes> inputs = {
        {},
        {0},
        {7},
        {0x10, 0, 0, 0},
        {0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x10},
        Bytes(14, 0),
        Bytes(13, 0xFF),
        {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'},
        {1, 2, 1, 2, 1, 2, 1, 2, 3, 1, 2, 1, 2},
        {'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x', 'x', 'x'},
    };
    auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // The longest match first (5, leaving 13, which no single match covers) costs an item more
    // than a shorter one (4, then 14), and here that item is a whole group. ("Z": so that no
    // match may run past the end instead.)
    inputs.push_back(bytes("abcde!#efghijklmnopqrabcdefghijklmnopqrZ"));
    // The last two bytes repeat only the byte just before them: a match of length 3 at distance 1
    // runs one byte past the end and saves a group.
    inputs.push_back(bytes("ABCDEFGHIJKLMNqqq"));
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int i = 0; i < 150; ++i) {
        const std::size_t n = rng() % 15;
        const auto alphabet = static_cast<std::uint32_t>(1 + rng() % 3);
        Bytes b(n);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng() % alphabet == 0 ? 0 : 1 + rng() % alphabet);
        inputs.push_back(b);
    }
    for (const Bytes& input : inputs) {
        const std::vector<std::uint8_t> container = Pack(input);
        ASSERT_EQ(container.size(), BruteForceSmallest(input)) << testing::PrintToString(input);
        ASSERT_EQ(Unpack(container), input) << testing::PrintToString(input);
    }
}

Bytes Periodic(std::size_t n, std::size_t period, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes pattern(period);
    for (auto& b : pattern) b = static_cast<std::uint8_t>(rng());
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = pattern[i % period];
    return out;
}

// 4,097 bytes in which no three bytes repeat and none is zero, so that nothing but literals fits,
// except that the last two bytes are the first two, 4,095 back: the farthest a match reaches.
// The pairs (1 + k / 239, 17 + k % 239) for k = 0, 1, ...: their two bytes come from ranges apart,
// so each pair and each three bytes occur once; cut to 4,095 bytes, then the first pair again.
Bytes LastPairOnlyAtTheFarthestReach() {
    Bytes out;
    for (std::size_t k = 0; out.size() < 4095; ++k) {
        out.push_back(static_cast<std::uint8_t>(1 + k / 239));
        out.push_back(static_cast<std::uint8_t>(17 + k % 239));
    }
    out.resize(4095);
    out.push_back(out[0]);
    out.push_back(out[1]);
    return out;
}

TEST(Packer, RoundTripsAndNeverLosesToTheGreedyParse) {
    std::mt19937 rng(11);
    Bytes noise(70000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    Bytes text;
    while (text.size() < 50000) {
        static const char* const words[] = {"the ", "payload ", "container ", "of ", "16,384 ", "bytes; ", "\n"};
        const std::string w = words[rng() % 7];
        text.insert(text.end(), w.begin(), w.end());
    }
    struct Case {
        const char* name;
        Bytes data;
        bool greedyIsOptimal = false;  // no parse beats taking the longest match at each step here
        std::size_t size = 0;  // the smallest container, where it is known without a search
    };
    const auto bytes = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"zeros", Bytes(100000, 0)},
        // 32 matches of the longest length, 128 bytes, in 4 groups: 8 + 4 * 9 + 32.
        {"4 KiB of zeros", Bytes(4096, 0), true, 76},
        // 4,095 literals and a match of the last two bytes (a length of 3 run one past the end),
        // 4,096 items in 512 groups: 8 + 512 * 9 + 1. Two literals would open a group more.
        {"the last two bytes only at distance 4,095", LastPairOnlyAtTheFarthestReach(), true, 4617},
        {"noise", noise},
        {"text", text},
        {"period 3", Periodic(40000, 3, 1)},
        {"period 4,095: the farthest reach", Periodic(20000, 4095, 2)},
        {"period 4,096: just out of reach", Periodic(20000, 4096, 3)},
        {"block minus one", Periodic(16383, 1000, 4)},
        {"block", Periodic(16384, 1000, 5)},
        {"block plus one", Periodic(16385, 1000, 6)},
        {"GRA3 stand-in", standin::MakeStandIn("GRA3")},
        // Fifteen literals fill most of a group; the last two bytes repeat the one before them, and
        // one match of length 3 at distance 1, running a byte past the end, keeps the items in two
        // groups where two more literals would open a third.
        {"ends on two repeated bytes", bytes("ABCDEFGHIJKLMNOOO"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto optimal = Pack(c.data);
        const auto greedy = PackGreedy(c.data);
        EXPECT_EQ(Unpack(optimal), c.data);
        EXPECT_EQ(Unpack(greedy), c.data);
        EXPECT_LE(optimal.size(), greedy.size());
        if (c.greedyIsOptimal) {
            EXPECT_EQ(greedy.size(), optimal.size());
        }
        if (c.size) {
            EXPECT_EQ(optimal.size(), c.size);
        }
        // Never above all-literals: 9 bytes per 8 input bytes, header, one group at least.
        EXPECT_LE(optimal.size(), engine::kHeaderSize + 9 * std::max<std::size_t>(1, (c.data.size() + 7) / 8));
        EXPECT_EQ(ContainerSize(OptimalParse(c.data)), optimal.size());
    }
}

// A name that no payload can have is refused, never given another payload's bytes: none, a digit
// first, and a listed one in another case (the manifest refuses each).
TEST(StandIn, UnknownPayloadIsAnError) {
    std::string otherCase = standin::kStandIns[0].resourceName;
    for (char& c : otherCase)
        if (std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 0x20);
    ASSERT_NE(otherCase, standin::kStandIns[0].resourceName);
    for (const std::string& name : {std::string(), std::string("3DAT"), otherCase})
        EXPECT_THROW(standin::MakeStandIn(name), std::invalid_argument) << name;
}

TEST(Packer, StandInSizesAgainstTheGreedyParse) {
    for (const auto& s : standin::kStandIns) {
        const Bytes data = standin::MakeStandIn(s.resourceName);
        const auto optimal = Pack(data);
        const auto greedy = PackGreedy(data);
        EXPECT_LT(optimal.size(), greedy.size());
        std::printf("%s: %zu bytes, optimal parse %zu, greedy parse %zu\n", s.resourceName, data.size(), optimal.size(),
                    greedy.size());
    }
}

// The header's 24 bits hold a token stream of up to 16,777,215 bytes: 1,864,135 groups of eight
// literals fill it exactly, and one literal turned into a match (a byte more) is refused.
TEST(Packer, TokenStreamUpToTheHeadersLimit) {
    constexpr std::size_t kGroups = kMaxPackedSize / 9;
    static_assert(kGroups * 9 == kMaxPackedSize);
    std::vector<Item> items(kGroups * 8);
    try {
        const auto container = WriteContainer(items.size(), items);
        EXPECT_EQ(container.size(), engine::kHeaderSize + kMaxPackedSize);
        EXPECT_EQ(engine::ParseContainerHeader(container.data()).packedSize, kMaxPackedSize);
    } catch (const Error& e) {
        ADD_FAILURE() << e.what();
    }

    items[0] = {.isMatch = true, .lengthIndex = 0, .distance = 1};
    try {
        WriteContainer(items.size(), items);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "token stream would be 16777216 bytes; the header holds at most 16777215");
    }
}

// A header that agrees with the container's size, whatever its token stream holds.
void FixPackedSize(Bytes& c) {
    const auto header = engine::ContainerHeaderBytes(engine::ParseContainerHeader(c.data()).decodedSize,
                                                     static_cast<std::uint32_t>(c.size() - engine::kHeaderSize));
    std::copy(header.begin(), header.end(), c.begin());
}

TEST(Packer, UnpackNamesTheFaultAndItsSizes) {
    const Bytes good = Pack(standin::MakeStandIn("GRA3"));
    const std::string stream = std::to_string(good.size() - engine::kHeaderSize);
    const std::string size = std::to_string(good.size());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> says;  // each in the message
    };
    const Case cases[] = {
        {"short", [](Bytes& c) { c.resize(5); }, {"too short for a container header (5 bytes)"}},
        {"magic", [](Bytes& c) { c[0] = 'X'; }, {"magic"}},
        {"one byte cut off",
         [](Bytes& c) { c.pop_back(); },
         {"header gives " + stream + " bytes of token stream, the file holds " +
          std::to_string(good.size() - engine::kHeaderSize - 1)}},
        {"one byte added",
         [](Bytes& c) { c.push_back(0); },
         {"header gives " + stream + " bytes of token stream, the file holds " +
          std::to_string(good.size() - engine::kHeaderSize + 1)}},
        {"cut short",
         [](Bytes& c) {
             c.erase(c.end() - 100, c.end());
             FixPackedSize(c);
         },
         {"token stream is cut short: decoding needs ", " bytes, the file holds " + std::to_string(good.size() - 100)}},
        {"trailing",
         [](Bytes& c) {
             c.push_back(0);
             FixPackedSize(c);
         },
         {"token stream ends at byte " + size + " of " + std::to_string(good.size() + 1) + ": bytes left over"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes container = good;
        c.damage(container);
        try {
            Unpack(container);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            for (const std::string& part : c.says)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payload lines of a manifest, each split into its fields.
std::vector<std::vector<std::string>> ManifestLines(const std::string& path) {
    std::ifstream manifest(path);
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        if (!fields.empty() && fields[0][0] != '#') lines.push_back(fields);
    }
    return lines;
}

// The generated tables are the update set of resources/payloads/manifest.txt: its payloads in its
// order, with its names, files and (the stand-ins, and what a build without the game data embeds)
// sizes.
TEST(UpdateSet, IsTheManifestLineByLine) {
    const auto lines = ManifestLines(SETUP_PAYLOAD_MANIFEST);
    ASSERT_EQ(lines.size(), std::size(standin::kStandIns));
    ASSERT_EQ(lines.size(), std::size(engine::kRecordedPayloads));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const engine::ListedPayload& listed = standin::kStandIns[i];
        const engine::RecordedPayload& embedded = engine::kRecordedPayloads[i];
        SCOPED_TRACE(lines[i][0]);
        EXPECT_EQ(lines[i],
                  (std::vector<std::string>{listed.resourceName, listed.fileName, std::to_string(listed.decodedSize)}));
        EXPECT_STREQ(embedded.resourceName, listed.resourceName);
        EXPECT_STREQ(embedded.fileName, listed.fileName);
        if (standin::kStandInPayloads) {
            EXPECT_EQ(embedded.decodedSize, listed.decodedSize);
        }
    }
}

// The stand-in containers the build made are what the generator and the packer make, of the
// manifest's sizes; a build without the game data embeds them with the CRC-32s of their content.
TEST(StandInPayloads, TheBuildsAreTheMakersPacked) {
    for (std::size_t i = 0; i < std::size(standin::kStandIns); ++i) {
        const auto& s = standin::kStandIns[i];
        SCOPED_TRACE(s.resourceName);
        const Bytes data = standin::MakeStandIn(s.resourceName);
        ASSERT_EQ(data.size(), s.decodedSize);
        // Like the real files: one non-zero byte, then three zeros.
        EXPECT_NE(data[0], 0);
        EXPECT_EQ(Bytes(data.begin() + 1, data.begin() + 4), Bytes(3, 0));

        const Bytes made = ReadFile(std::string(SETUP_STANDIN_DIR) + "/" + s.resourceName + ".yp");
        EXPECT_TRUE(made == Pack(data)) << "the build's container is not the maker's content packed";
        // So the container begins with a literal and a match of distance 4, length 3.
        ASSERT_GE(made.size(), 12u);
        EXPECT_EQ(made[8] & 0xC0, 0x40);
        EXPECT_EQ(made[10], 0x40);
        EXPECT_EQ(made[11], 0x00);

        if (standin::kStandInPayloads) {
            EXPECT_EQ(engine::kRecordedPayloads[i].crc32, engine::Crc32(data.data(), data.size()));
        }
    }
}

}  // namespace
}  // namespace setup::ypack
