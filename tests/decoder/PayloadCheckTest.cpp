// The checks that keep a damaged payload from reaching the game's files, run as the installer
// runs them (header, decode, consumption, CRC-32) on the payloads this program carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "PayloadDigests.h"
#include "engine/ContainerFormat.h"
#include "engine/Crc32.h"
#include "engine/PayloadCheck.h"
#include "engine/PayloadDecoder.h"
#include "tests/decoder/DecoderHarness.h"
#include "tests/decoder/EmbeddedBytes.h"
#include "tests/support/TestCost.h"

namespace setup::engine::test {
namespace {

// The order matters. The header check throws before anything is decoded, and CheckDecodedPayload
// is given the container's size but no count of bytes consumed, so it relies on the state Decode
// has just left. Another decode in between would make it judge the wrong run.
Bytes CheckedDecode(const char* name, const Bytes& container, std::uint32_t crc) {
    CheckPayloadHeader(name, container.data(), container.size());
    const DecodeRun run = Decode(container);
    CheckDecodedPayload(name, container.size(), run.output.data(), run.output.size(), crc);
    return run.output;
}

// Returns a copy, which the tests can damage freely; it is empty when the payload is not carried.
Bytes Embedded(const char* name) {
    const auto bytes = EmbeddedContainer(name);
    return Bytes(bytes.begin(), bytes.end());
}

// The throw must be the damaged-payload error, and it must name the resource.
void ExpectDamaged(const std::function<void()>& action, const char* name) {
    // An exception of another type is not caught here and fails the test through the framework.
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const EPayloadDamaged& e) {
        EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
}

// Keeps DecodedSize, which is read from the old header before it is overwritten. The container
// must hold at least the eight header bytes.
void SetPackedSize(Bytes& container, std::size_t packedSize) {
    const auto header = ContainerHeaderBytes(ParseContainerHeader(container.data()).decodedSize,
                                             static_cast<std::uint32_t>(packedSize));
    std::copy(header.begin(), header.end(), container.begin());
}

// Each field byte distinct, so that a byte taken from the wrong place or shifted wrongly shows.
TEST(ContainerFormat, HeaderFieldsByByte) {
    struct Case {
        Bytes bytes;
        bool hasMagic;
        std::uint32_t decodedSize, packedSize;
    };
    // Sizes are stored low byte first: 01 02 03 reads as 0x030201. The last two rows show that the
    // sizes are parsed even when the magic is wrong.
    const Case cases[] = {
        {{'Y', 'P', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, true, 0x030201, 0x060504},
        {{'Y', 'P', 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}, true, 0xFFFFFF, 0},
        {{'Y', 'P', 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF}, true, 0, 0xFFFFFE},
        {{'P', 'Y', 0x01, 0x00, 0x00, 0x09, 0x00, 0x00}, false, 1, 9},
        {{'Y', 'p', 0x01, 0x00, 0x00, 0x09, 0x00, 0x00}, false, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const ContainerHeader h = ParseContainerHeader(c.bytes.data());
        EXPECT_EQ(h.hasMagic, c.hasMagic);
        EXPECT_EQ(h.decodedSize, c.decodedSize);
        EXPECT_EQ(h.packedSize, c.packedSize);
        // Header writes the right magic, so only rows that have it can be rebuilt byte for byte.
        if (c.hasMagic) {
            EXPECT_EQ(Header(c.decodedSize, c.packedSize), c.bytes);
        }
    }
}

TEST(PayloadCheck, EveryPayloadCarriedPassesAndDecodesToItsRecordedSize) {
    for (const RecordedPayload& p : kRecordedPayloads) {
        SCOPED_TRACE(p.resourceName);
        const Bytes container = Embedded(p.resourceName);
        ASSERT_FALSE(container.empty()) << "not carried";
        const Bytes decoded = CheckedDecode(p.resourceName, container, p.crc32);
        EXPECT_EQ(decoded.size(), p.decodedSize);
    }
    EXPECT_TRUE(Embedded("3DAT").empty());  // a digit first: the manifest refuses it as a name
}

TEST(PayloadCheck, HeaderFaults) {
    const Bytes good = Embedded("GRA3");
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"magic YQ", [](Bytes& c) { c[1] = 'Q'; }},
        {"magic in lower case",
         [](Bytes& c) {
             c[0] = 'y';
             c[1] = 'p';
         }},
        {"PackedSize one more than the stream", [](Bytes& c) { SetPackedSize(c, c.size() - 7); }},
        {"PackedSize one less than the stream", [](Bytes& c) { SetPackedSize(c, c.size() - 9); }},
        {"PackedSize in the high byte only", [](Bytes& c) { c[7] ^= 1; }},
        {"file cut inside the header", [](Bytes& c) { c.resize(7); }},
        {"one byte", [](Bytes& c) { c.resize(1); }},
        {"empty", [](Bytes& c) { c.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes container = good;
        c.damage(container);
        ExpectDamaged([&] { CheckPayloadHeader("GRA3", container.data(), container.size()); }, "GRA3");
    }
    // Shows that the errors above came from the damage and not from the payload itself.
    EXPECT_NO_THROW(CheckPayloadHeader("GRA3", good.data(), good.size()));
}

// A token stream cut short, or followed by more bytes, under a header made to agree: only the
// consumption tells.
TEST(PayloadCheck, StreamCutShortOrOverlongIsCaughtByConsumption) {
    for (const RecordedPayload& p : kRecordedPayloads) {
        SCOPED_TRACE(p.resourceName);
        const Bytes good = Embedded(p.resourceName);
        // The last cut leaves nine bytes: the header and a single byte of token stream.
        for (std::size_t cut : {std::size_t{1}, std::size_t{9}, std::size_t{17}, good.size() / 2, good.size() - 9}) {
            SCOPED_TRACE("cut " + std::to_string(cut));
            Bytes container(good.begin(), good.end() - static_cast<std::ptrdiff_t>(cut));
            // Without this the header check would throw first, and the consumption check would go
            // untested.
            SetPackedSize(container, container.size() - kHeaderSize);
            ExpectDamaged([&] { CheckedDecode(p.resourceName, container, p.crc32); }, p.resourceName);
        }
        Bytes longer = good;
        // The added byte lies after the last group, so the content and its CRC stay right; only
        // the consumption, one byte below the container's size, differs.
        longer.push_back(0);
        SetPackedSize(longer, longer.size() - kHeaderSize);
        ExpectDamaged([&] { CheckedDecode(p.resourceName, longer, p.crc32); }, p.resourceName);
    }
}

// Every single-bit fault of GRA3's token stream (where a decode is dearest, one bit of each byte,
// another from byte to byte): either the check fails, or the fault changed nothing (a distance
// that copies the same bytes, a padding item): damaged content never passes.
TEST(PayloadCheck, NoBitFlipInTheStreamPassesWithChangedContent) {
    const RecordedPayload& p = kRecordedPayloads[0];
    const Bytes good = Embedded(p.resourceName);
    const Bytes original = CheckedDecode(p.resourceName, good, p.crc32);
    std::size_t caught = 0, harmless = 0;
    const int bitsPerByte = ::test::kCost == ::test::Cost::Dearest ? 1 : 8;
    for (std::size_t at = 8; at < good.size(); ++at) {
        for (int i = 0; i < bitsPerByte; ++i) {
            const int bit = static_cast<int>((at + i) % 8);
            Bytes container = good;
            container[at] = static_cast<std::uint8_t>(container[at] ^ (1 << bit));
            try {
                const Bytes decoded = CheckedDecode(p.resourceName, container, p.crc32);
                ASSERT_EQ(decoded, original) << "byte " << at << " bit " << bit << " passed with other content";
                ++harmless;
            } catch (const EPayloadDamaged&) {
                ++caught;
            }
        }
    }
    EXPECT_GT(caught, harmless);
    std::printf("bit flips: %zu caught, %zu without effect on the content\n", caught, harmless);
}

TEST(PayloadCheck, CrcChangesWithTheContent) {
    const RecordedPayload& p = kRecordedPayloads[0];
    const Bytes good = Embedded(p.resourceName);
    Bytes decoded = CheckedDecode(p.resourceName, good, p.crc32);
    // Right content against a wrong recorded CRC. The decode above is still the last one, so the
    // consumption matches and the CRC alone is at fault.
    ExpectDamaged(
        [&] { CheckDecodedPayload(p.resourceName, good.size(), decoded.data(), decoded.size(), p.crc32 ^ 1); },
        p.resourceName);
    // Now the reverse: the recorded CRC is right and one bit of the last byte is wrong, which also
    // shows that the CRC covers the data to its end.
    decoded.back() ^= 0x80;
    ExpectDamaged([&] { CheckDecodedPayload(p.resourceName, good.size(), decoded.data(), decoded.size(), p.crc32); },
                  p.resourceName);
}

// Against the bit-at-a-time definition, over every length near the word steps and split at every
// point (the running form must equal the one-piece form).
TEST(Crc32, AgreesWithTheDefinition) {
    // The register starts as all ones, takes each byte lowest bit first and is inverted at the
    // end.
    auto reference = [](const Bytes& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The standard check value of CRC-32 for these nine digits; it ties both implementations to
    // the published algorithm and not merely to each other.
    EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
    // No bytes leave the register at all ones, which inverts to 0. That is also why 0 is the right
    // value to start a running CRC from.
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    std::mt19937 rng(1);
    for (std::size_t n = 0; n < 40; ++n) {
        Bytes bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Crc32(bytes.data(), n), reference(bytes)) << n;
        // Splits at 0 and at n are included, so either piece may be empty. The third argument is
        // the finished CRC of the first piece, not the raw register.
        for (std::size_t split = 0; split <= n; ++split)
            EXPECT_EQ(Crc32(bytes.data() + split, n - split, Crc32(bytes.data(), split)), reference(bytes));
    }
}

}  // namespace
}  // namespace setup::engine::test
