// Arbitrary bytes as a payload container, through the header check and the decoder as the
// installer runs them. The decoder must stay inside its buffers (the sanitizers watch), finish,
// append exactly DecodedSize bytes in 16,384-byte blocks and one shorter rest, and agree in
// everything with the byte-by-byte algorithm, the state at each call out included; the checks must accept what decodes exactly and
// refuse what was not consumed exactly.
#include <cstdint>
#include <span>

#include "engine/ContainerFormat.h"
#include "engine/Crc32.h"
#include "engine/PayloadCheck.h"
#include "engine/PayloadDecoder.h"
#include "fuzz/FuzzAssert.h"
#include "tests/decoder/DecoderHarness.h"

namespace {

using namespace setup::engine;

// Inputs claiming more than this are skipped, to keep runs fast: the work grows with the
// claimed size, not with the input.
constexpr std::uint32_t kLargestClaim = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool headerSound = true;
    try {
        CheckPayloadHeader("DAT2", data, size);
    } catch (const setup::EPayloadDamaged&) {
        headerSound = false;
    }
    if (size < kHeaderSize) {
        FUZZ_ASSERT(!headerSound);
        return 0;
    }
    const std::uint32_t claimed = ParseContainerHeader(data).decodedSize;
    if (claimed > kLargestClaim) return 0;

    const std::span<const std::uint8_t> container(data, size);
    const test::DecodeRun run = test::Decode(container);
    const test::DecoderState state = test::CurrentState();
    FUZZ_ASSERT(run.output.size() == claimed);
    for (std::size_t i = 0; i + 1 < run.appends.size(); ++i) FUZZ_ASSERT(run.appends[i] == kBlockSize);
    if (!run.appends.empty()) FUZZ_ASSERT(run.appends.back() > 0 && run.appends.back() <= kBlockSize);
    const std::uint64_t groups = state.groupCount;
    FUZZ_ASSERT(groups >= 1 && groups <= (claimed + 7) / 8 + 1);
    FUZZ_ASSERT(run.consumed >= kHeaderSize + 9 * groups && run.consumed <= kHeaderSize + 17 * groups);

    const test::ReferenceRun reference = test::ReferenceDecode(container);
    FUZZ_ASSERT(run.output == reference.run.output);
    FUZZ_ASSERT(run.appends == reference.run.appends);
    FUZZ_ASSERT(run.callOuts == reference.run.callOuts);
    FUZZ_ASSERT(run.consumed == reference.run.consumed);
    FUZZ_ASSERT(state == reference.state);

    // The content check: with the right CRC, only the consumption can refuse.
    const std::uint32_t crc = Crc32(run.output.data(), run.output.size());
    bool contentSound = true;
    try {
        CheckDecodedPayload("DAT2", size, run.output.data(), run.output.size(), crc);
    } catch (const setup::EPayloadDamaged&) {
        contentSound = false;
    }
    FUZZ_ASSERT(contentSound == (run.consumed == size));
    return 0;
}
