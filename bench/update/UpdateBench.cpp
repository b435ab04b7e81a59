// What the journal and the read-back cost the update of large game data: the files of the update
// set (engine/Installer.h), each with a payload of its own near the container format's limit,
// decoded, checked and saved as ApplyUpdate does it (the journal in the system's store, the
// healing at the start and at the end, each staged file read back from the disk), against the
// same payloads decoded, checked and saved with StagedFile over a journal in memory and not read
// back, as the update was before it had them. The two take turns, round by round, on the same
// folder; the figures are medians of the rounds.
//   update_bench [FOLDER] [ROUNDS]      FOLDER: made in the temporary folder when not given
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/Path.h"
#include "engine/ContainerFormat.h"
#include "engine/Crc32.h"
#include "engine/FileSaver.h"
#include "engine/Healing.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/JournalStore.h"
#include "engine/MemoryStream.h"
#include "engine/PayloadCheck.h"
#include "engine/PayloadDecoder.h"
#include "engine/StreamErrors.h"
#include "tests/engine/MemoryJournal.h"
#include "tools/ypack/Packer.h"

namespace {

using namespace setup;
using namespace setup::engine;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

const std::vector<AnsiString> kNames = [] {
    std::vector<AnsiString> names;
    for (const auto& entry : UpdateSet) names.emplace_back(entry.fileName);
    return names;
}();

double Since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Bytes that no layer on the way can compress or find twice (xorshift64).
Bytes Generated(std::size_t size, std::uint64_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        for (std::size_t j = 0; j < 8 && i + j < size; ++j) bytes[i + j] = static_cast<std::uint8_t>(seed >> (8 * j));
    }
    return bytes;
}

// Game data as the payloads hold it, packing to about 60 %: words of a small vocabulary, runs and
// short stretches of noise.
Bytes GameData(std::size_t size, std::uint64_t seed) {
    const Bytes noise = Generated(size, seed);
    std::vector<Bytes> words;
    for (std::size_t w = 0, at = 0; w < 400; ++w, at += 12)
        words.emplace_back(noise.begin() + at, noise.begin() + at + 3 + w % 9);
    Bytes bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        const std::uint8_t pick = noise[i % size];
        if (pick < 128) {
            const Bytes& w = words[noise[(i * 7 + 1) % size] % words.size()];
            bytes.insert(bytes.end(), w.begin(), w.end());
        } else if (pick < 205) {
            bytes.insert(bytes.end(), noise.begin() + i % (size - 8), noise.begin() + i % (size - 8) + 1 + pick % 5);
        } else {
            bytes.insert(bytes.end(), 2 + pick % 18, static_cast<std::uint8_t>(pick % 40));
        }
    }
    bytes.resize(size);
    return bytes;
}

struct Payload {
    AnsiString name;
    Bytes container;
    std::uint32_t crc32;
};

// As the update takes each payload: decoded completely into memory and checked, then staged.
void StageAll(std::vector<std::unique_ptr<StagedFile>>& staged, const std::vector<Payload>& payloads) {
    for (std::size_t i = 0; i < staged.size(); ++i) {
        SpanSource source(payloads[i].container);
        MemoryStream output;
        const ContainerHeader header = StartContainer(source);
        output.Reserve(header.decodedSize);
        DecodePayload(source, output);
        CheckDecodedPayload(payloads[i].name, payloads[i].container.size(), output.Data(), output.Size(),
                            payloads[i].crc32);
        staged[i]->Stage(output.Data(), output.Size(), payloads[i].crc32);
    }
}

std::unique_ptr<Folder> Open(FileSystem& files, const AnsiString& folder) {
    std::unique_ptr<Folder> opened;
    if (const SystemError error = files.OpenFolder(folder, opened); error != win32::kNoError)
        throw EFCreateError(folder, error);
    return opened;
}

std::vector<std::unique_ptr<StagedFile>> StagedSet(Folder& folder, FileSystem& files, RunJournal& journal) {
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        staged.push_back(std::make_unique<StagedFile>(folder, files, kNames[i], journal, i));
    return staged;
}

// The update without the journal's cost: records in memory, nothing read back.
double Without(const AnsiString& folder, const std::vector<Payload>& data) {
    const auto start = Clock::now();
    {
        FileSystem& files = DiskFileSystem();
        const auto opened = Open(files, folder);
        test::MemorySlot slot;
        RunJournal journal(slot, "0be1c4a5");
        auto staged = StagedSet(*opened, files, journal);
        for (auto& file : staged) file->CheckTarget();
        journal.Begin(opened->Key(), kNames, {});
        StageAll(staged, data);
        CommitAll(staged);
        Heal(slot, *opened, files, kNames);  // the backups go, as they must for the next round
    }
    return Since(start);
}

struct WithTimes {
    double total, readBack;
};

// The update as ApplyUpdate does it.
WithTimes With(const AnsiString& folder, const std::vector<Payload>& data) {
    const auto start = Clock::now();
    double readBack = 0;
    {
        FileSystem& files = DiskFileSystem();
        const auto opened = Open(files, folder);
        std::unique_ptr<JournalSlot> slot;
        if (const SystemError error = files.Journals().Hold(opened->Key(), slot); error != win32::kNoError)
            throw EJournalError(error);
        const auto leftovers = Heal(*slot, *opened, files, kNames);
        RunJournal journal(*slot, files.Journals().NewToken());
        auto staged = StagedSet(*opened, files, journal);
        for (auto& file : staged) file->CheckTarget();
        journal.Begin(opened->Key(), kNames, leftovers);
        StageAll(staged, data);
        const auto reading = Clock::now();
        for (auto& file : staged) file->ReadBack();
        readBack = Since(reading);
        CommitAll(staged);
        Heal(*slot, *opened, files, kNames);
    }
    return {Since(start), readBack};
}

// Old files of the set, as a save finds them: their own sizes, on the disk before the clock starts.
void SaveOld(const AnsiString& folder, const std::vector<Bytes>& old) {
    test::MemorySlot slot;
    RunJournal journal(slot, "01d0f11e");
    const auto opened = Open(DiskFileSystem(), folder);
    journal.Begin(opened->Key(), kNames, {});
    auto staged = StagedSet(*opened, DiskFileSystem(), journal);
    for (std::size_t i = 0; i < staged.size(); ++i)
        staged[i]->Stage(old[i].data(), old[i].size(), Crc32(old[i].data(), old[i].size()));
    CommitAll(staged);
    Heal(slot, *opened, DiskFileSystem(), kNames);
}

// The path as the system takes it: natively the engine's "\" are "/".
std::string Native(AnsiString path) {
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether the volume of folder takes unbuffered reads, as the read-back asks for them: a sector
// written, then read past the cache into an aligned buffer.
bool TakesUnbufferedReads(const AnsiString& folder) {
    const AnsiString path = JoinPath(folder, "unbuffered.probe");
    const Bytes sector = Generated(4096, 7);
    bool taken = false;
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(file, sector.data(), 4096, &n, nullptr);
    CloseHandle(file);
    file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        void* buffer = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        taken = ReadFile(file, buffer, 4096, &n, nullptr) && n == 4096;
        VirtualFree(buffer, 0, MEM_RELEASE);
        CloseHandle(file);
    }
    DeleteFileA(path.c_str());
#else
    const std::string native = Native(path);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    taken = fd >= 0 && ::write(fd, sector.data(), 4096) == 4096;
    if (fd >= 0) ::close(fd);
    fd = ::open(native.c_str(), O_RDONLY | O_DIRECT);
    if (fd >= 0) {
        void* buffer = std::aligned_alloc(4096, 4096);
        taken = taken && ::read(fd, buffer, 4096) == 4096;
        std::free(buffer);
        ::close(fd);
    } else {
        taken = false;
    }
    ::unlink(native.c_str());
#endif
    return taken;
}

#ifdef _WIN32
// Accepted is all a program can see: the system may still serve them from its cache (Wine does).
constexpr const char* kUnbuffered = "accepted (FILE_FLAG_NO_BUFFERING)";
#else
constexpr const char* kUnbuffered = "taken (O_DIRECT)";
#endif

AnsiString NewFolder() {
#ifdef _WIN32
    char temporary[MAX_PATH + 1];
    GetTempPathA(sizeof temporary, temporary);
    AnsiString folder = AnsiString(temporary) + "update-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
#else
    const char* temporary = std::getenv("TMPDIR");
    AnsiString folder =
        AnsiString(temporary && *temporary ? temporary : "/tmp") + "/update-bench-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
#endif
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    ProgressMark = [] {};  // the decoder's dots would bury the figures
    const bool own = argc < 2 || !*argv[1];
    AnsiString folder = own ? NewFolder() : AnsiString(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    // Near the format's limit, one for each file of the update set, no two of one size; the old
    // files too. For two files: 16,777,215 and 16,773,122 bytes over 16,677,215 and 16,727,215.
    std::vector<Payload> data;
    std::vector<Bytes> old;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const Bytes content = GameData(kMaxDecodedSize - 4093 * i, 1 + i);
        data.push_back({UpdateSet[i].resourceName, ypack::Pack(content), Crc32(content.data(), content.size())});
        old.push_back(Generated(kMaxDecodedSize - 100000 / (i + 1), 1 + kNames.size() + i));
    }
    std::printf("folder %s: %zu payloads over old files; unbuffered reads %s\n", folder.c_str(), data.size(),
                TakesUnbufferedReads(folder) ? kUnbuffered : "refused (cached reads)");
    for (std::size_t i = 0; i < data.size(); ++i)
        std::printf("  %s: %zu bytes, container of %zu, old file of %zu\n", kNames[i].c_str(),
                    kMaxDecodedSize - 4093 * i, data[i].container.size(), old[i].size());
    AppendSeparator(folder);

    std::vector<double> with, without, ratios, journalRatios, shares;
    try {
        for (int round = 0; round <= rounds; ++round) {  // round 0 warms up and is not counted
            double w = 0, wo = 0, readBack = 0;
            for (int turn = 0; turn < 2; ++turn) {
                SaveOld(folder, old);
                if ((round + turn) % 2 == 0) {
                    wo = Without(folder, data);
                } else {
                    const WithTimes t = With(folder, data);
                    w = t.total;
                    readBack = t.readBack;
                }
            }
            if (round == 0) continue;
            with.push_back(w);
            without.push_back(wo);
            ratios.push_back(w / wo);
            journalRatios.push_back((w - readBack) / wo);
            shares.push_back(readBack / w);
            std::printf("round %d: with %.3f s (read-back %.3f s), without %.3f s, ratio %.2f\n", round, w, readBack,
                        wo, w / wo);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "update_bench: %s\n", e.Message().c_str());
        return 1;
    }
    std::printf(
        "median of %d rounds: with the journal and the read-back %.3f s, without %.3f s; ratio %.2f; "
        "the read-back %.0f%% of the time with; the journal alone, ratio %.2f\n",
        rounds, Median(with), Median(without), Median(ratios), 100 * Median(shares), Median(journalRatios));
    for (const auto& name : kNames) std::remove(Native(JoinPath(folder, name)).c_str());
#ifdef _WIN32
    if (own) RemoveDirectoryA(folder.c_str());
#else
    if (own) ::rmdir(Native(folder).c_str());
#endif
    return 0;
}
