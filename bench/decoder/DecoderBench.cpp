// Decoding the DAT2 payload as the installer does, against zlib's inflate of the same decoded
// bytes compressed at level 9, and memcpy of the same size as the ceiling. All three write into
// a buffer allocated beforehand. Progress marks are counted instead of written: a windowed
// program has no standard error, and a write per mark would measure the terminal.
//
//   build/native/bench/decoder/decoder_bench
// prints Google Benchmark's table, then the decoder/inflate ratio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmbeddedPayloads.h"
#include "engine/PayloadDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace engine = setup::engine;

// Writes decoded pieces one after another into memory the caller owns. Append does no bounds
// check, so the buffer must hold the whole decoded size before decoding starts.
class BufferOutput : public engine::OutputStream {
public:
    explicit BufferOutput(std::uint8_t* at) : at_(at) {}
    void Append(const std::uint8_t* bytes, std::size_t count) override {
        std::memcpy(at_, bytes, count);
        at_ += count;
    }

private:
    std::uint8_t* at_;
};

std::size_t marks = 0;

// One payload, started as DecodeResource starts it.
void DecodeOnce(const std::uint8_t* container, std::size_t size, std::uint8_t* out) {
    // Source and output are built anew on each call, so every run reads from the container's first
    // byte and writes from the start of out.
    engine::SpanSource source({container, size});
    BufferOutput output(out);
    engine::DecodeContainer(source, output);
}

// What the benchmarks share: container is a view that owns nothing, decoded is the reference for
// sizes and comparisons, and deflated is the zlib stream of those same bytes.
struct Inputs {
    std::span<const std::uint8_t> container;
    Bytes decoded;
    Bytes deflated;
};

const Inputs& Data() {
    // Built once, on the first call. Each benchmark calls Data() before its loop, so this
    // preparation stays out of the measured time.
    static const Inputs inputs = [] {
        Inputs in;
        const auto found = engine::FindEmbeddedPayload("DAT2");
        if (!found) throw std::runtime_error("no DAT2 payload embedded");
        in.container = *found;
        // Set before the first decode, so that this one and the timed ones all count their marks.
        engine::ProgressMark = [] { ++marks; };
        // ParseContainerHeader reads eight bytes unconditionally, so the size has to be checked
        // first.
        if (in.container.size() < engine::kHeaderSize) throw std::runtime_error("DAT2 payload too short");
        const std::size_t size = engine::ParseContainerHeader(in.container.data()).decodedSize;
        in.decoded.resize(size);
        DecodeOnce(in.container.data(), in.container.size(), in.decoded.data());
        // deflatedSize goes into compress2 as the buffer's capacity, here zlib's worst case, and
        // comes back as the length actually written. The second resize cuts the buffer to that
        // length, which BM_Inflate then uses as its input size.
        uLongf deflatedSize = compressBound(static_cast<uLong>(size));
        in.deflated.resize(deflatedSize);
        if (compress2(in.deflated.data(), &deflatedSize, in.decoded.data(), static_cast<uLong>(size), 9) != Z_OK)
            throw std::runtime_error("compress2 failed");
        in.deflated.resize(deflatedSize);
        return in;
    }();
    return inputs;
}

void BM_Decoder(benchmark::State& state) {
    const Inputs& in = Data();
    Bytes out(in.decoded.size() + 16);
    for (auto _ : state) {
        DecodeOnce(in.container.data(), in.container.size(), out.data());
        // The buffer is not read until the loop is over; these two calls keep the compiler from
        // dropping the writes as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Checked after the loop, outside the timing, so it covers the last run's output. The 16 extra
    // bytes of out are not compared.
    if (std::memcmp(out.data(), in.decoded.data(), in.decoded.size()) != 0) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.decoded.size()));
    state.counters["packed"] = static_cast<double>(in.container.size());
}

void BM_Inflate(benchmark::State& state) {
    const Inputs& in = Data();
    Bytes out(in.decoded.size());
    z_stream z{};
    if (inflateInit(&z) != Z_OK) state.SkipWithError("inflateInit failed");
    for (auto _ : state) {
        // Resetting reuses the state inflateInit allocated, so setup is not timed on each run. It
        // leaves the buffer pointers and counts alone, and inflate advances them, so all four are
        // set again every time.
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(in.deflated.data());
        z.avail_in = static_cast<uInt>(in.deflated.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // All the input and room for all the output are there, so a single call can finish.
        // Z_STREAM_END also means the Adler-32 checksum matched; computing it is part of inflate's
        // time.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    inflateEnd(&z);
    if (out != in.decoded) state.SkipWithError("inflated bytes differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.decoded.size()));
    state.counters["packed"] = static_cast<double>(in.deflated.size());
}

// Copies as many bytes as the decoder produces, so its rate can be compared directly with the
// other two.
void BM_Memcpy(benchmark::State& state) {
    const Inputs& in = Data();
    Bytes out(in.decoded.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.decoded.data(), in.decoded.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.decoded.size()));
}

BENCHMARK(BM_Decoder);
BENCHMARK(BM_Inflate);
BENCHMARK(BM_Memcpy);

// The console table, and the time per run of each benchmark kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // May be called several times, with one or more runs each. Aggregates such as mean and median
    // are skipped, as are failed runs; with repetitions, the last run of a name replaces the
    // earlier ones.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                // The accumulated time covers all iterations: 2 s over 100 iterations is stored as
                // 0.02 s.
                seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
                cpuSeconds[r.run_name.function_name] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
            }
    }
    std::map<std::string, double> seconds, cpuSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left is a mistake in the
    // command line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& s = reporter.seconds;
    // A benchmark filter or a failed run can leave a name out of the map, and at() would throw for
    // it. The ratio needs both of these; memcpy is optional.
    if (s.count("BM_Decoder") && s.count("BM_Inflate")) {
        // Megabytes here are 1,000,000 bytes: 5,000,000 bytes decoded in 0.01 s print as 500 MB/s.
        const double mb = static_cast<double>(Data().decoded.size()) / 1e6;
        std::printf("\nDAT2: %zu bytes decoded; container %zu bytes, zlib level 9 %zu bytes\n", Data().decoded.size(),
                    Data().container.size(), Data().deflated.size());
        std::printf("decoder %.0f MB/s, inflate %.0f MB/s", mb / s.at("BM_Decoder"), mb / s.at("BM_Inflate"));
        if (s.count("BM_Memcpy")) std::printf(", memcpy %.0f MB/s", mb / s.at("BM_Memcpy"));
        // Speed is the inverse of time, so inflate's time is on top: 0.02 s against 0.01 s gives
        // 2.00x, and a value above 1 means the decoder is faster.
        std::printf("\ndecoder/inflate speed ratio: %.2fx (by CPU time: %.2fx)\n",
                    s.at("BM_Inflate") / s.at("BM_Decoder"),
                    reporter.cpuSeconds.at("BM_Inflate") / reporter.cpuSeconds.at("BM_Decoder"));
    }
    return 0;
}
