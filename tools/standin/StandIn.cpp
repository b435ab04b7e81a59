#include "tools/standin/StandIn.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace setup::standin {
namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    // True in `perMille` cases of 1,000.
    bool Chance(std::uint32_t perMille) { return Below(1000) < perMille; }
    // 0 .. n-1, small values far more often (for word and tile frequencies).
    std::uint32_t Skewed(std::uint32_t n) {
        const std::uint32_t a = Below(n);
        const std::uint32_t b = Below(n);
        return a * b / n;
    }

private:
    std::uint64_t state_;
};

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Integer sine, one period over 1,024 steps, amplitude 127 (Bhaskara's approximation).
int Sine(std::uint32_t phase) {
    const int x = static_cast<int>(phase % 1024);
    const int half = x % 512;  // 0..511 over half a period
    const int a = half * (512 - half);  // 0..65,536
    const int s = 4 * a * 127 / (5 * 65536 - a);
    return x < 512 ? s : -s;
}

// "GRA3": a small picture in 64 colours: a header, the palette, then 8-bit pixels of a sky
// gradient, hills, a few repeated sprites and some dithering noise.
Bytes MakeGraphics(std::size_t size) {
    Rng rng(0x6752413300000001ull);
    Bytes out = {0x10, 0x00, 0x00, 0x00};  // format tag, then three reserved zero bytes
    constexpr std::uint32_t kWidth = 120;
    const auto height = static_cast<std::uint32_t>((size - 4 - 8 - 192) / kWidth + 1);
    Put16(out, kWidth);
    Put16(out, height);
    Put16(out, 64);
    Put16(out, 0);
    for (std::uint32_t i = 0; i < 64; ++i) {
        out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(255, i * 4 + rng.Below(3))));
        out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(255, 40 + i * 3)));
        out.push_back(static_cast<std::uint8_t>(255 - i * 2));
    }

    std::array<std::array<std::uint8_t, 12>, 12> sprite{};
    for (auto& row : sprite)
        for (auto& px : row) px = static_cast<std::uint8_t>(rng.Chance(300) ? 0 : 40 + rng.Below(12));

    for (std::uint32_t y = 0; out.size() < size; ++y) {
        const std::uint32_t hill = 60 + static_cast<std::uint32_t>(Sine(y * 9) + 128) / 6;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint32_t px;
            if (x < hill) {
                px = 2 + y / 6;  // sky, banded
            } else {
                px = 24 + (x - hill) / 5 + (y % 4);  // hillside
            }
            const std::uint32_t sx = x % 40;
            const std::uint32_t sy = y % 30;
            if (sx < 12 && sy < 12 && sprite[sy][sx] != 0) px = sprite[sy][sx];
            if (rng.Chance(195)) px = (px + 1 + rng.Below(3)) % 64;  // dithering
            out.push_back(static_cast<std::uint8_t>(px % 64));
        }
    }
    out.resize(size);
    return out;
}

// A section of "DAT2": four-letter tag, length, content.
void Section(Bytes& out, const char (&tag)[5], const Bytes& content) {
    out.insert(out.end(), tag, tag + 4);
    Put32(out, static_cast<std::uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
}

// Character records of 32 bytes: small numbers that grow with the level, names by index.
Bytes Records(Rng& rng, std::uint32_t count) {
    Bytes out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t level = 1 + i * 60 / count + rng.Below(2);
        Put16(out, i);
        out.push_back(static_cast<std::uint8_t>(rng.Chance(100) ? rng.Below(8) : i % 8));
        out.push_back(static_cast<std::uint8_t>(level));
        Put16(out, level * 12 + rng.Below(4) * 5);
        Put16(out, level * 4 + rng.Below(3) * 2);
        for (int s = 0; s < 6; ++s)
            out.push_back(static_cast<std::uint8_t>(level + (rng.Chance(500) ? rng.Below(8) : 0)));
        Put16(out, i / 4 + rng.Below(3));
        Put32(out, rng.Chance(200) ? 1u << rng.Below(12) : 0u);
        for (int z = 0; z < 12; ++z) out.push_back(0);
    }
    return out;
}

// Message text in Shift-JIS: lines of words from a fixed vocabulary, common words far more often,
// each line with an id and a speaker, ended by a zero byte.
Bytes Messages(Rng& rng, std::size_t size) {
    std::vector<Bytes> words;
    for (int w = 0; w < 400; ++w) {
        Bytes word;
        const std::uint32_t kind = rng.Below(10);
        const std::uint32_t length = 1 + rng.Below(4);
        for (std::uint32_t c = 0; c < length; ++c) {
            if (kind < 5) {  // hiragana 0x829F..0x82F1
                word.push_back(0x82);
                word.push_back(static_cast<std::uint8_t>(0x9F + rng.Below(0x53)));
            } else if (kind < 7) {  // katakana 0x8340..0x8396
                word.push_back(0x83);
                word.push_back(static_cast<std::uint8_t>(0x40 + rng.Below(0x3F)));
            } else {  // kanji of the first level, rows 0x88..0x97
                word.push_back(static_cast<std::uint8_t>(0x88 + rng.Below(16)));
                word.push_back(static_cast<std::uint8_t>(0x9F + rng.Below(0x5E)));
            }
        }
        words.push_back(word);
    }
    static constexpr std::uint8_t kStop[] = {0x81, 0x42};  // 。
    static constexpr std::uint8_t kComma[] = {0x81, 0x41};  // 、
    static constexpr std::uint8_t kOpen[] = {0x81, 0x75};  // 「
    static constexpr std::uint8_t kClose[] = {0x81, 0x76};  // 」
    Bytes out;
    for (std::uint32_t id = 0; out.size() < size; ++id) {
        Put16(out, id);
        Put16(out, rng.Skewed(40));
        out.insert(out.end(), std::begin(kOpen), std::end(kOpen));
        const std::uint32_t count = 3 + rng.Below(14);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Bytes& word = words[rng.Skewed(rng.Skewed(static_cast<std::uint32_t>(words.size())) + 1)];
            out.insert(out.end(), word.begin(), word.end());
            if (rng.Chance(120)) out.insert(out.end(), std::begin(kComma), std::end(kComma));
        }
        out.insert(out.end(), std::begin(kStop), std::end(kStop));
        out.insert(out.end(), std::begin(kClose), std::end(kClose));
        out.push_back(0);
    }
    out.resize(size);
    return out;
}

// Tile maps of 64 x 48 16-bit tiles: ground regions, roads, scattered decorations.
Bytes Maps(Rng& rng, std::size_t size) {
    Bytes out;
    while (out.size() < size) {
        const std::uint32_t ground = rng.Below(16) * 16;
        const std::uint32_t roadRow = 8 + rng.Below(32);
        const std::uint32_t roadColumn = 8 + rng.Below(48);
        for (std::uint32_t y = 0; y < 48; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                std::uint32_t tile = ground + (((x / 8) + (y / 8)) % 3);
                if (y == roadRow || x == roadColumn) tile = 0x200 + (y == roadRow && x == roadColumn ? 1 : 0);
                if (rng.Chance(90)) tile = 0x300 + rng.Skewed(64);
                Put16(out, tile);
            }
        }
    }
    out.resize(size);
    return out;
}

// Sampled sound, 8-bit unsigned: two tones and noise. Barely packs, like the real sound banks.
Bytes Sound(Rng& rng, std::size_t size) {
    Bytes out;
    while (out.size() < size) {
        const std::uint32_t pitchA = 7 + rng.Below(30);
        const std::uint32_t pitchB = 3 + rng.Below(11);
        const std::uint32_t length = 2000 + rng.Below(6000);
        for (std::uint32_t t = 0; t < length && out.size() < size; ++t) {
            const int v = 128 + Sine(t * pitchA) / 2 + Sine(t * pitchB) / 4 + static_cast<int>(rng.Below(9)) - 4;
            out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
        }
    }
    return out;
}

// "DAT2": a count of sections, then the sections.
Bytes MakeData(std::size_t size) {
    Rng rng(0x4441543200000002ull);
    Bytes out = {0x04, 0x00, 0x00, 0x00};  // four sections; the high bytes of the count are zero
    const std::size_t body = size - out.size() - 4 * 8;
    const std::size_t records = 2800 * 32;
    const std::size_t messages = body * 40 / 100;
    const std::size_t maps = body * 26 / 100;
    Section(out, "CHR ", Records(rng, static_cast<std::uint32_t>(records / 32)));
    Section(out, "MSG ", Messages(rng, messages));
    Section(out, "MAP ", Maps(rng, maps));
    Section(out, "SE  ", Sound(rng, size - out.size() - 8));
    return out;
}

}  // namespace

std::vector<std::uint8_t> MakeStandIn(std::string_view resourceName) {
    for (const auto& s : kStandIns) {
        if (resourceName != s.resourceName) continue;
        if (resourceName == "GRA3") return MakeGraphics(s.decodedSize);
        if (resourceName == "DAT2") return MakeData(s.decodedSize);
        break;  // a payload of the manifest that no maker here knows: never another's bytes
    }
    throw std::invalid_argument("no stand-in for the payload \"" + std::string(resourceName) + "\"");
}

}  // namespace setup::standin
