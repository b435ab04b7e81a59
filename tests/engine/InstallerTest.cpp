// The update set installed into real folders, with the payloads this test program carries as
// its own resources, exactly as the program does.
#include "engine/Installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "FaultyDisk.h"
#include "PayloadDigests.h"
#include "SaveOne.h"
#include "TestFiles.h"
#include "UpdateSetFolders.h"
#include "engine/ContainerFormat.h"
#include "engine/Crc32.h"
#include "engine/FailureAdvice.h"
#include "engine/PayloadCheck.h"
#include "engine/Payloads.h"
#include "engine/ResourceStream.h"
#include "engine/StreamErrors.h"
#include "tools/standin/StandIn.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup::engine {
namespace {

using test::FaultyDisk;
using test::TempFolder;
using Op = FaultyDisk::Op;

const auto& Record(const AnsiString& name) {
    for (const auto& r : kRecordedPayloads)
        if (name == r.resourceName) return r;
    throw std::runtime_error("no record of " + name);
}

// The update set as the tests meet it: whatever payloads the build carries, and however many.
constexpr std::size_t kFiles = std::size(UpdateSet);
static_assert(kFiles >= 1);

AnsiString FileOf(std::size_t entry) { return UpdateSet[entry].fileName; }

// The names of the targets, with others, sorted as test::List gives a folder's names.
std::vector<AnsiString> TargetsAnd(std::vector<AnsiString> others = {}) {
    for (const auto& entry : UpdateSet) others.push_back(entry.fileName);
    std::sort(others.begin(), others.end());
    return others;
}

// The room the update asks for: what the player reads as the need.
std::uint64_t RoomNeeded() {
    std::uint64_t needed = kRoomMargin;
    for (const auto& entry : UpdateSet) needed += entry.decodedSize;
    return needed;
}

// An old file for each target, each with bytes of its own.
std::string OldFile(std::size_t entry) { return std::string(3000 + 1000 * entry, static_cast<char>('a' + entry % 26)); }
void WriteOldFiles(const AnsiString& folder) {
    for (std::size_t i = 0; i < kFiles; ++i) test::WriteBytes(folder + "\\" + FileOf(i), OldFile(i));
}
void ExpectOldFiles(const AnsiString& folder) {
    for (std::size_t i = 0; i < kFiles; ++i) EXPECT_TRUE(test::FileHolds(folder + "\\" + FileOf(i), OldFile(i)));
}

// The file at path is the decoded payload called name: its recorded size and CRC-32, and with the
// stand-in payloads byte for byte the data they were packed from.
::testing::AssertionResult HoldsPayload(const AnsiString& path, const AnsiString& name) {
    if (standin::kStandInPayloads) {
        const auto standIn = standin::MakeStandIn(name);
        if (auto same = test::FileHolds(path, std::string(standIn.begin(), standIn.end())); !same) return same;
    }
    const auto bytes = test::ReadBytes(path);
    if (!bytes) return ::testing::AssertionFailure() << path << " cannot be read";
    const auto& record = Record(name);
    const auto crc = Crc32(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (bytes->size() != record.decodedSize || crc != record.crc32)
        return ::testing::AssertionFailure()
               << path << ": " << bytes->size() << " bytes, CRC-32 " << std::hex << crc << "; expected " << std::dec
               << record.decodedSize << " bytes, CRC-32 " << std::hex << record.crc32;
    return ::testing::AssertionSuccess();
}

// Every target of the folder holds its new payload.
void ExpectPayloads(const AnsiString& folder) {
    for (const auto& entry : UpdateSet) EXPECT_TRUE(HoldsPayload(folder + "\\" + entry.fileName, entry.resourceName));
}

std::string Container(const AnsiString& name) {
    ResourceStream resource(name);
    std::string bytes(resource.Size(), '\0');
    resource.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

std::string Junk(std::size_t size, char fill) { return std::string(size, fill); }

// One payload alone into the file at path, as the update installs each of its set: decoded and
// checked in memory, then staged beside the file and committed.
void InstallPayload(const AnsiString& name, const AnsiString& path, PayloadResources& resources, FileSystem& files) {
    MemoryStream output;
    DecodeResource(name, resources, output);
    test::SaveFile(path, std::string(reinterpret_cast<const char*>(output.Data()), output.Size()), files);
}

// The program's payloads, with some containers replaced (damaged ones, in these tests).
class ReplacedPayloads final : public PayloadResources {
public:
    std::map<AnsiString, std::string> containers;
    std::unique_ptr<SpanSource> Open(const AnsiString& name) override {
        const auto found = containers.find(name);
        if (found == containers.end()) return ProgramPayloads().Open(name);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(found->second.data());
        return std::make_unique<SpanSource>(std::span(bytes, found->second.size()));
    }
};

#ifdef _WIN32
TEST(Payloads, CodePageIsShiftJis) { ASSERT_EQ(GetACP(), 932u); }
#endif

TEST(Payloads, ResourceStreamReadsTheWholeContainerInBlocks) {
    for (const auto& entry : UpdateSet) {
        const AnsiString name = entry.resourceName;
        SCOPED_TRACE(name);
        ResourceStream resource(name);
        std::string all;
        std::uint8_t block[kBlockSize];
        std::size_t n;
        while ((n = resource.Read(block, sizeof block)) != 0) {
            EXPECT_TRUE(n == sizeof block || all.size() + n == resource.Size());
            all.append(reinterpret_cast<const char*>(block), n);
        }
        EXPECT_EQ(resource.Read(block, sizeof block), 0u);
        ASSERT_EQ(all.size(), resource.Size());
        const auto* b = reinterpret_cast<const std::uint8_t*>(all.data());
        EXPECT_EQ(all.substr(0, 2), "YP");
        const auto field = [&](int at) {
            return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8 | std::size_t{b[at + 2]} << 16;
        };
        EXPECT_EQ(8 + field(5), all.size());
        EXPECT_EQ(field(2), Record(name).decodedSize);
    }
}

TEST(Payloads, MissingResourceIsNamedInTheError) {
    try {
        ResourceStream resource("NOPE");
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "NOPE リソースが見つかりません");
    }
}

TEST(ApplyUpdate, ReplacesEveryFileWithItsDecodedPayload) {
    TempFolder folder;
    for (std::size_t i = 0; i < kFiles; ++i) {  // longer and shorter than the new files, in turn
        const std::size_t size = i % 2 == 0 ? UpdateSet[i].decodedSize + 5000 : 100;
        test::WriteBytes(folder / FileOf(i), Junk(size, 'o'));
    }
    test::WriteBytes(folder / "mg_data.mbl", "base data");
    AnsiString gameFolder = folder.Path();

    ApplyUpdate(gameFolder);

    EXPECT_EQ(gameFolder, folder.Path() + "\\");
    ExpectPayloads(folder.Path());
    EXPECT_TRUE(test::FileHolds(folder / "mg_data.mbl", "base data"));
    EXPECT_EQ(test::List(folder.Path()), TargetsAnd({"mg_data.mbl"}));
}

// The separator is appended unless the last character is one. In Shift-JIS the second byte of
// "ソ" and "表" is 0x5C; a folder ending in them still needs its "\", or the files would land in
// the parent folder as "ソmg_gra3.mbl".
TEST(ApplyUpdate, AppendsTheSeparatorOnlyWhenTheLastCharacterIsNotOne) {
    const AnsiString so = Utf8ToAnsi("ソ"), hyo = Utf8ToAnsi("表");
#ifdef _WIN32
    ASSERT_EQ(so, "\x83\x5C");
    ASSERT_EQ(hyo, "\x95\x5C");
#endif
    struct Case {
        const char* what;
        AnsiString leaf;
        bool withSeparator;
    };
    const Case cases[] = {
        {"plain", "game", false},
        {"already ending in \\", "game", true},
        {"ending in ソ", Utf8ToAnsi("ゲーム") + so, false},
        {"ending in 表", hyo, false},
        {"ending in ソ and \\", so, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder base;
        const AnsiString& leaf = c.leaf;
        ASSERT_TRUE(test::MakeFolder(base / leaf));
        const AnsiString normalised = base / leaf + "\\";
        AnsiString gameFolder = c.withSeparator ? normalised : base / leaf;

        ApplyUpdate(gameFolder);
        EXPECT_EQ(gameFolder, normalised);
        ExpectPayloads(base / leaf);
        EXPECT_EQ(test::List(base.Path()), std::vector<AnsiString>{leaf});  // nothing beside the folder

        ApplyUpdate(gameFolder);  // a second run never adds a second separator
        EXPECT_EQ(gameFolder, normalised);
        EXPECT_EQ(test::List(base / leaf), TargetsAnd());
    }
}

TEST(ApplyUpdate, EmptyFolderIsARangeErrorAndWritesNothing) {
    TempFolder folder;
    const AnsiString previous = test::CurrentFolder();
    test::SetCurrentFolder(folder.Path());
    AnsiString gameFolder;
    EXPECT_THROW(ApplyUpdate(gameFolder), ERangeError);
    test::SetCurrentFolder(previous);
    EXPECT_EQ(gameFolder, "");
    EXPECT_TRUE(test::List(folder.Path()).empty());
}

// Every failure leaves the target with its old bytes and no temporary file beside it.
TEST(InstallPayload, FailureLeavesTheOldFileAndNoTemporaryFile) {
    // The first payload, and the largest, whose decoding refills the input most often.
    const AnsiString first = UpdateSet[0].resourceName;
    const AnsiString largest =
        std::max_element(std::begin(UpdateSet), std::end(UpdateSet), [](const auto& a, const auto& b) {
            return a.decodedSize < b.decodedSize;
        })->resourceName;
    const std::string small = Container(first), large = Container(largest);
    const auto truncated = [](std::string c, std::size_t size) { return c.substr(0, size); };
    const auto flipped = [](std::string c, std::size_t at) {
        c[at] = static_cast<char>(c[at] ^ 0x01);
        return c;
    };
    // The header rewritten with other fields.
    const auto withHeader = [](std::string c, std::uint32_t decodedSize, std::uint32_t packedSize) {
        const auto header = ContainerHeaderBytes(decodedSize, packedSize);
        std::copy(header.begin(), header.end(), c.begin());
        return c;
    };
    const auto fields = [](const std::string& c) {
        return ParseContainerHeader(reinterpret_cast<const std::uint8_t*>(c.data()));
    };
    const auto maxSize = [&](std::string c) {
        return withHeader(c, static_cast<std::uint32_t>(kMaxDecodedSize), fields(c).packedSize);
    };
    // Cut short, or lengthened, with the size field made to match, so that only decoding shows it.
    const auto resized = [&](std::string c, std::size_t size) {
        c.resize(size, '\0');
        return withHeader(c, fields(c).decodedSize, static_cast<std::uint32_t>(size - kHeaderSize));
    };

    enum class Expect { NotFound, Damaged, CreateError, WriteError, OutOfMemory };
    struct Case {
        std::string what;
        AnsiString name = {};  // the first payload unless named
        std::optional<std::string> container = std::nullopt;  // in place of the program's own
        std::function<AnsiString(TempFolder&, const AnsiString& target)> arrange = nullptr;
        Expect expect = Expect::Damaged;
        bool fullDisk = false, outOfMemory = false, windowsOnly = false;
    };
    std::vector<std::unique_ptr<test::HeldOpen>> holders;
    std::vector<Case> cases = {
        {.what = "missing resource", .name = "NOPE", .expect = Expect::NotFound},
        {.what = "missing folder",
         .arrange = [](TempFolder& f, const AnsiString&) { return f.Path() + "\\gone\\target.mbl"; },
         .expect = Expect::CreateError},
        {.what = "read-only target",
         .arrange =
             [](TempFolder&, const AnsiString& t) {
                 test::SetReadOnly(t, true);
                 return t;
             },
         .expect = Expect::CreateError},
        {.what = "target open in this process",
         .arrange =
             [&](TempFolder&, const AnsiString& t) {
                 holders.push_back(std::make_unique<test::HeldOpen>(t, false));
                 return t;
             },
         .expect = Expect::CreateError,
         .windowsOnly = true},
        {.what = "target open in another process",
         .arrange =
             [&](TempFolder&, const AnsiString& t) {
                 holders.push_back(std::make_unique<test::HeldOpen>(t, true));
                 return t;
             },
         .expect = Expect::CreateError,
         .windowsOnly = true},
        {.what = "disk full", .expect = Expect::WriteError, .fullDisk = true},
        {.what = "out of memory", .expect = Expect::OutOfMemory, .outOfMemory = true},
        {.what = "empty container", .container = std::string()},
        {.what = "header cut", .container = truncated(small, 5)},
        {.what = "header only", .container = truncated(small, 8)},
        {.what = "cut in half", .container = truncated(small, small.size() / 2)},
        {.what = "last byte missing", .container = truncated(small, small.size() - 1)},
        {.what = "cut in half, size field to match", .container = resized(small, small.size() / 2)},
        {.what = "one byte too many, size field to match", .container = resized(small, small.size() + 1)},
        {.what = "magic flipped", .container = flipped(small, 0)},
        {.what = "decoded size flipped", .container = flipped(small, 2)},
        // Reported as the damage it is, before the 16 MB that the field asks for are sought.
        {.what = "decoded size at its maximum, memory short", .container = maxSize(small), .outOfMemory = true},
        {.what = "packed size flipped", .container = flipped(small, 5)},
        {.what = "first flag byte flipped", .container = flipped(small, 8)},
        {.what = "first literal flipped", .container = flipped(small, 9)},
        {.what = "middle byte flipped", .container = flipped(small, small.size() / 2)},
        {.what = "largest payload's byte flipped after many refills",
         .name = largest,
         .container = flipped(large, large.size() * 7 / 8)},
        {.what = "largest payload cut, size field to match",
         .name = largest,
         .container = resized(large, large.size() - 4096)},
    };

    for (auto& c : cases) {
#ifndef _WIN32
        if (c.windowsOnly) continue;
#endif
        SCOPED_TRACE(c.what);
        if (c.name.empty()) c.name = first;
        TempFolder folder;
        const AnsiString existing = folder / "target.mbl";
        const std::string old = Junk(20000, 'o');
        test::WriteBytes(existing, old);
        const AnsiString target = c.arrange ? c.arrange(folder, existing) : existing;
        if (c.windowsOnly) {
            ASSERT_TRUE(holders.back()->Holding());
        }
        const auto before = test::List(folder.Path());

        ReplacedPayloads payloads;
        if (c.container) payloads.containers[c.name] = *c.container;
        FaultyDisk fullDisk({{Op::Write, 1}});
        FileSystem& files = c.fullDisk ? static_cast<FileSystem&>(fullDisk) : DiskFileSystem();
        try {
            std::optional<test::FailingAllocations> noMemory;
            if (c.outOfMemory) noMemory.emplace(kBlockSize / 2);
            InstallPayload(c.name, target, payloads, files);
            ADD_FAILURE() << "no exception";
        } catch (const EResNotFound& e) {
            EXPECT_EQ(c.expect, Expect::NotFound);
            EXPECT_EQ(e.Message(), c.name + " リソースが見つかりません");
        } catch (const EPayloadDamaged& e) {
            EXPECT_EQ(c.expect, Expect::Damaged);
            EXPECT_EQ(e.Message(), c.name + " リソースのデータが壊れています");
        } catch (const EFCreateError& e) {
            EXPECT_EQ(c.expect, Expect::CreateError);
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(target) + " を作成できません");
        } catch (const EWriteError& e) {
            EXPECT_EQ(c.expect, Expect::WriteError);
        } catch (const EStreamError& e) {
            EXPECT_EQ(c.expect, Expect::OutOfMemory);
            EXPECT_EQ(e.Message(), "メモリストリームの拡大中にメモリが足りなくなりました");
        }
        holders.clear();
        test::SetReadOnly(existing, false);
        EXPECT_TRUE(test::FileHolds(existing, old));
        EXPECT_EQ(test::List(folder.Path()), before);
    }
}

// A refused target fails the whole set before any file is touched, and the next ApplyUpdate
// installs every file.
TEST(ApplyUpdate, RefusedTargetLeavesEveryFileAndARetryWritesThemAll) {
    for (std::size_t refused = 0; refused < kFiles; ++refused) {
        if (!test::EntryTried(refused)) continue;
        SCOPED_TRACE(FileOf(refused));
        TempFolder folder;
        WriteOldFiles(folder.Path());
        test::SetReadOnly(folder / FileOf(refused), true);
        AnsiString gameFolder = folder.Path();

        try {
            ApplyUpdate(gameFolder);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / FileOf(refused)) + " を作成できません");
        }
        ExpectOldFiles(folder.Path());
        EXPECT_EQ(test::List(folder.Path()), TargetsAnd());

        test::SetReadOnly(folder / FileOf(refused), false);
        ApplyUpdate(gameFolder);
        EXPECT_EQ(gameFolder, folder.Path() + "\\");
        ExpectPayloads(folder.Path());
    }
}

// A damaged last payload is found before the first file is touched.
TEST(ApplyUpdate, DamagedLastPayloadLeavesEveryFile) {
    TempFolder folder;
    WriteOldFiles(folder.Path());
    ReplacedPayloads payloads;
    const AnsiString last = UpdateSet[kFiles - 1].resourceName;
    std::string container = Container(last);
    container[container.size() / 3] ^= 0x40;
    payloads.containers[last] = container;
    AnsiString gameFolder = folder.Path();
    EXPECT_THROW(ApplyUpdate(gameFolder, payloads, DiskFileSystem()), EPayloadDamaged);
    ExpectOldFiles(folder.Path());
    EXPECT_EQ(test::List(folder.Path()), TargetsAnd());
}

FaultyDisk::Faults operator+(FaultyDisk::Faults a, const FaultyDisk::Faults& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The update set is one step: a fault at any step of any file, the restores of the earlier ones
// included, leaves the folder with exactly the files it had, byte for byte, and nothing else.
// Calls are counted over the whole update, so entry i (from 0) of n makes call i + 1 of each of
// its staging steps: every target is checked (Check), every stage made (CreateNew, Write, Flush,
// Close) before the backups' names are reserved (CreateNew and Close n + i + 1) and the targets
// replaced (Replace, or a Rename of the stage where there was no file, each counted over the files
// that take that way). The healing that ends the run undoes it, in the order of the set, each old
// file renamed back after its new one is deleted. A lock that never lets go fails its step after
// the wait, and nothing else is retried. A file that another program takes away before its
// replacement is not brought back; nothing of ours is left in its place.
TEST(ApplyUpdate, FaultAtAnyStepLeavesTheFolderAsItWas) {
    using F = FaultyDisk::Faults;
    constexpr int kForGood = 1000;
    constexpr auto kNone = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::string what;
        F faults = {};
        std::size_t fails = kNone;  // the entry named by the EFCreateError, or kNone for a write error
        SystemError cause = win32::kGenFailure;
        bool waits = false;  // met a lock that never let go
        std::size_t missing = kNone;  // the one target without an old file
        bool noFiles = false;  // no target has an old file
        std::size_t readOnly = kNone;  // refused by the saver's own rule, on the real disk
        std::size_t vanishes = kNone;  // taken away after the check, just before its replace
        bool healsNextRun = false;  // one earlier target left empty, its old file under its backup name
    };
    const int n = static_cast<int>(kFiles);
    std::vector<Case> cases;
    for (std::size_t entry = 0; entry < kFiles; ++entry) {
        if (!test::EntryTried(entry)) continue;
        const int call = static_cast<int>(entry) + 1;
        const std::string file = FileOf(entry) + ": ";
        const std::vector<Case> ofEntry = {
            {file + "stage cannot be created", {{Op::CreateNew, call}}, entry},
            {file + "write short", {{Op::Write, call}}},
            {file + "flush fails", {{Op::Flush, call}}},
            {file + "stage's close fails", {{Op::Close, call}}},
            {file + "backup name cannot be reserved", {{Op::CreateNew, n + call}}, entry},
            {file + "replace fails", {{Op::Replace, call}}, entry},
            // ReplaceFile's own outcomes: both files where they were, or the old one under the
            // backup name, from where it goes back.
            {file + "replace leaves both files",
             {{Op::Replace, call, win32::kUnableToMoveReplacement}},
             entry,
             win32::kUnableToMoveReplacement},
            {file + "replace leaves the old file as backup",
             {{Op::Replace, call, win32::kUnableToMoveReplacement2}},
             entry,
             win32::kUnableToMoveReplacement2},
            {file + "old file left as backup, its way back locked a while",
             F{{Op::Replace, call, win32::kUnableToMoveReplacement2}} + FaultyDisk::Locked(Op::Rename, 1, 2), entry,
             win32::kUnableToMoveReplacement2},
            // Locks that never let go: the game holds its file.
            {file + "held for good, found before writing", FaultyDisk::Locked(Op::Check, call, kForGood), entry,
             win32::kSharingViolation, true},
            {file + "stage's name locked for good",
             FaultyDisk::Locked(Op::CreateNew, call, kForGood, win32::kAccessDenied), entry, win32::kAccessDenied,
             true},
            {file + "replace locked for good",
             FaultyDisk::Locked(Op::Replace, call, kForGood, win32::kUnableToRemoveReplaced), entry,
             win32::kUnableToRemoveReplaced, true},
            // Refused at once: no lock to wait for, and the player reads access denied.
            {.what = file + "read-only", .fails = entry, .cause = win32::kAccessDenied, .readOnly = entry},
            {.what = file + "no files yet, its move fails",
             .faults = {{Op::Rename, call}},
             .fails = entry,
             .noFiles = true},
            {.what = file + "no files yet, its move locked for good",
             .faults = FaultyDisk::Locked(Op::Rename, call, kForGood, win32::kLockViolation),
             .fails = entry,
             .cause = win32::kLockViolation,
             .waits = true,
             .noFiles = true},
            {.what = file + "no old file, its move fails",
             .faults = {{Op::Rename, 1}},
             .fails = entry,
             .missing = entry},
        };
        cases.insert(cases.end(), ofEntry.begin(), ofEntry.end());
        if (entry == 0) continue;
        // The earlier files are committed: each goes back.
        const std::vector<Case> afterOthers = {
            // The first file's new content is deleted, then its old one cannot go back: it stays
            // under its backup name, which the journal keeps, and the next run puts it back.
            {.what = file + "replace and the first restore's rename fail",
             .faults = {{Op::Replace, call}, {Op::Rename, 1}},
             .fails = entry,
             .healsNextRun = true},
            {file + "replace fails, the first restore's rename is locked a while",
             F{{Op::Replace, call}} + FaultyDisk::Locked(Op::Rename, 1, 3), entry},
            // The earlier file takes the free name, and goes again with the roll-back.
            {.what = file + "the one before vanishes before its replace, then this replace fails",
             .faults = {{Op::Replace, call}},
             .fails = entry,
             .vanishes = entry - 1},
            // The earlier file is moved in, so this one is the replace of that number.
            {.what = file + "no old file before it, this replace fails",
             .faults = {{Op::Replace, call - 1}},
             .fails = entry,
             .missing = entry - 1},
        };
        cases.insert(cases.end(), afterOthers.begin(), afterOthers.end());
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (std::size_t i = 0; i < kFiles; ++i)
            if (!c.noFiles && i != c.missing) test::WriteBytes(folder / FileOf(i), OldFile(i));
        test::WriteBytes(folder / "mg_data.mbl", "base data");
        auto before = test::List(folder.Path());
        AnsiString gameFolder = folder.Path();
        if (c.readOnly != kNone) test::SetReadOnly(folder / FileOf(c.readOnly), true);

        FaultyDisk disk(c.faults);
        if (c.vanishes != kNone) {
            disk.Meanwhile(Op::Replace, static_cast<int>(c.vanishes) + 1,
                           [&] { ASSERT_TRUE(test::RemoveFile(folder / FileOf(c.vanishes))); });
            std::erase(before, FileOf(c.vanishes));
        }
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            ASSERT_NE(c.fails, kNone);
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / FileOf(c.fails)) + " を作成できません");
            EXPECT_EQ(e.Cause(), c.cause);
            EXPECT_EQ(e.Details(), FailureDetails(c.cause));
        } catch (const EWriteError& e) {
            EXPECT_EQ(c.fails, kNone);
            EXPECT_EQ(e.Cause(), c.cause);
        }
        const auto now = test::List(folder.Path());
        // The target the restore could not give back its old file: empty, the old file under a
        // backup of the run's.
        std::size_t emptied = kNone;
        for (std::size_t i = 0; c.healsNextRun && i < kFiles; ++i)
            if (std::count(now.begin(), now.end(), FileOf(i)) == 0) emptied = i;
        for (std::size_t i = 0; i < kFiles; ++i)
            if (!c.noFiles && i != c.missing && i != c.vanishes && i != emptied) {
                EXPECT_TRUE(test::FileHolds(folder / FileOf(i), OldFile(i))) << FileOf(i);
            }
        if (!c.healsNextRun) {
            EXPECT_EQ(now, before);
        } else {
            ASSERT_LT(emptied, c.fails) << "no earlier target was left empty";
            const auto backup = std::find_if(now.begin(), now.end(), [&](const AnsiString& name) {
                return name.rfind(FileOf(emptied) + ".", 0) == 0 && name.ends_with(".bak");
            });
            ASSERT_NE(backup, now.end()) << "the old file is gone";
            EXPECT_TRUE(test::FileHolds(folder / *backup, OldFile(emptied)));
        }
        // A lock that never lets go is waited out for the budget of the one step it holds, a brief
        // one for less, and a hard failure not at all.
        const bool locked =
            std::any_of(c.faults.begin(), c.faults.end(), [](const auto& f) { return IsBriefLock(f.error); });
        if (c.waits)
            EXPECT_EQ(disk.PausedMilliseconds(), kLockWaitMilliseconds);
        else if (locked)
            EXPECT_LT(disk.PausedMilliseconds(), kLockWaitMilliseconds);
        else
            EXPECT_EQ(disk.PausedMilliseconds(), 0u);
        if (c.readOnly != kNone || (c.waits && c.faults.front().op == Op::Check)) {
            EXPECT_EQ(disk.Calls(Op::CreateNew), 0) << "a file was made before the target was found refused";
        }

        if (c.readOnly != kNone) test::SetReadOnly(folder / FileOf(c.readOnly), false);
        ApplyUpdate(gameFolder);  // and the next try installs the whole set
        ExpectPayloads(folder.Path());
        EXPECT_EQ(test::List(folder.Path()), TargetsAnd({"mg_data.mbl"}));
    }
}

// Another program takes a target away between the check and its replacement: the new file takes
// the free name, as the next run would put it there, and no placeholder of ours stays behind.
// The game folder itself cannot go on Windows while the update holds it; natively, where nothing
// holds a folder, the player is told that it is gone, and nothing is made again.
TEST(ApplyUpdate, TargetThatVanishesBeforeItsReplaceTakesTheFreeName) {
    constexpr auto kFolder = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> cases;  // the entry that vanishes before its replace, or the folder
    for (std::size_t i = 0; i < kFiles; ++i)
        if (test::EntryTried(i)) cases.push_back(i);
    cases.push_back(kFolder);
    for (const std::size_t vanishes : cases) {
        SCOPED_TRACE(vanishes == kFolder ? "the game folder" : FileOf(vanishes));
        TempFolder base;
        const AnsiString game = base / "game";
        ASSERT_TRUE(test::MakeFolder(game));
        WriteOldFiles(game);
        AnsiString gameFolder = game;
        FaultyDisk disk;
        disk.Meanwhile(Op::Replace, vanishes == kFolder ? 1 : static_cast<int>(vanishes) + 1, [&] {
            if (vanishes != kFolder) {
                ASSERT_TRUE(test::RemoveFile(game + "\\" + FileOf(vanishes)));
            } else {
#ifdef _WIN32
                EXPECT_FALSE(MoveFileA(game.c_str(), (game + "2").c_str()));
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
#else
                test::RemoveFolder(game);
#endif
            }
        });

#ifdef _WIN32
        const bool folderGoes = false;
#else
        const bool folderGoes = vanishes == kFolder;
#endif
        if (!folderGoes) {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ExpectPayloads(game);
            EXPECT_EQ(test::List(game), TargetsAnd());
        } else {
            try {
                ApplyUpdate(gameFolder, ProgramPayloads(), disk);
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(game) + "\\" + FileOf(0) + " を作成できません");
                EXPECT_EQ(ObstacleOf(e.Cause()), Obstacle::FolderGone);
                EXPECT_EQ(e.Details(), FailureDetails(e.Cause()));
            }
            EXPECT_TRUE(test::List(base.Path()).empty());
        }
        EXPECT_EQ(disk.PausedMilliseconds(), 0u);
    }
}

// A scanner that holds a file for a moment, at any step that creates, replaces or moves in a
// file: the update waits, then completes as if nothing had happened, within the step's budget.
TEST(ApplyUpdate, BriefLocksAreWaitedOut) {
    struct Step {
        const char* what;
        FaultyDisk::Op op;
        int firstCall;  // of the first entry; each further entry makes the next call
        SystemError first, others;  // the lock's error at the first entry, and at the others
        bool filesExist = true;
    };
    const Step steps[] = {
        {"check", Op::Check, 1, win32::kSharingViolation, win32::kLockViolation},
        {"stage", Op::CreateNew, 1, win32::kAccessDenied, win32::kSharingViolation},
        {"backup name", Op::CreateNew, static_cast<int>(kFiles) + 1, win32::kAccessDenied, win32::kAccessDenied},
        {"replace", Op::Replace, 1, win32::kUnableToRemoveReplaced, win32::kSharingViolation},
        {"move into a free name", Op::Rename, 1, win32::kSharingViolation, win32::kAccessDenied, false},
    };
    for (const auto& step : steps) {
        for (std::size_t entry = 0; entry < kFiles; ++entry) {
            if (!test::EntryTried(entry)) continue;
            for (int tries : {1, 2, 5}) {
                SCOPED_TRACE(std::string(step.what) + " of " + FileOf(entry) + ", locked for " + std::to_string(tries) +
                             " tries");
                TempFolder folder;
                if (step.filesExist) WriteOldFiles(folder.Path());
                AnsiString gameFolder = folder.Path();
                FaultyDisk disk(FaultyDisk::Locked(step.op, step.firstCall + static_cast<int>(entry), tries,
                                                   entry == 0 ? step.first : step.others));

                ApplyUpdate(gameFolder, ProgramPayloads(), disk);
                ExpectPayloads(folder.Path());
                EXPECT_EQ(test::List(folder.Path()), TargetsAnd());
                EXPECT_GT(disk.PausedMilliseconds(), 0u);
                EXPECT_LT(disk.PausedMilliseconds(), kLockWaitMilliseconds);
            }
        }
    }
}

// Each obstacle the player can act on gets its line below the message, from the step where it
// shows; the volume without room is found before anything is written, with its figures.
TEST(ApplyUpdate, FailuresSayWhyAndWhatToDo) {
    constexpr auto kNone = std::numeric_limits<std::size_t>::max();
    const std::size_t last = kFiles - 1;
    const int lastCall = static_cast<int>(kFiles);
    struct Case {
        const char* what;
        FaultyDisk::Faults faults;
        std::optional<std::uint64_t> freeBytes;
        std::size_t file;  // the entry the message names, or kNone for the write error
        std::optional<Obstacle> advice;  // the line after the system's sentence
        bool writesNothing = false;
    };
    const std::uint64_t needed = RoomNeeded();
    const Case cases[] = {
        {"sharing violation",
         FaultyDisk::Locked(Op::Check, lastCall, 1000, win32::kSharingViolation),
         {},
         last,
         Obstacle::FileInUse,
         true},
        {"lock violation", FaultyDisk::Locked(Op::Replace, 1, 1000, win32::kLockViolation), {}, 0, Obstacle::FileInUse},
        {"replaced file cannot be removed",
         FaultyDisk::Locked(Op::Replace, lastCall, 1000, win32::kUnableToRemoveReplaced),
         {},
         last,
         Obstacle::FileInUse},
        {"access denied",
         FaultyDisk::Locked(Op::CreateNew, 1, 1000, win32::kAccessDenied),
         {},
         0,
         Obstacle::AccessDenied},
        {"write protected", {{Op::CreateNew, 1, win32::kWriteProtect}}, {}, 0, Obstacle::WriteProtected},
        {"file not found", {{Op::CreateNew, lastCall, win32::kFileNotFound}}, {}, last, Obstacle::FolderGone},
        {"path not found", {{Op::CreateNew, 1, win32::kPathNotFound}}, {}, 0, Obstacle::FolderGone},
        {"no advice for the unexpected", {{Op::Replace, 1, win32::kGenFailure}}, {}, 0, std::nullopt},
        {"volume one byte short of room", {}, needed - 1, kNone, Obstacle::NoRoom, true},
        {"volume full", {}, 0, kNone, Obstacle::NoRoom, true},
        {"disk full while writing", {{Op::Write, lastCall, win32::kDiskFull}}, {}, kNone, Obstacle::NoRoom},
        {"handle disk full while writing", {{Op::Write, 1, win32::kHandleDiskFull}}, {}, kNone, Obstacle::NoRoom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteOldFiles(folder.Path());
        const auto before = test::List(folder.Path());
        AnsiString gameFolder = folder.Path();
        FaultyDisk disk(c.faults);
        disk.freeBytes = c.freeBytes;
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& e) {
            const bool writeError = dynamic_cast<const EWriteError*>(&e) != nullptr;
            EXPECT_EQ(writeError, c.file == kNone);
            EXPECT_EQ(e.Message(), writeError
                                       ? "ストリームへの書き込みエラー"
                                       : "ファイル " + AnsiToUtf8(folder / FileOf(c.file)) + " を作成できません");
            std::vector<std::string> lines;
            std::string details = e.Details();
            for (std::size_t at; (at = details.find('\n')) != std::string::npos; details.erase(0, at + 1))
                lines.push_back(details.substr(0, at));
            lines.push_back(details);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), SystemErrorText(e.Cause()));
            std::vector<std::string> advice;
            if (c.advice) advice.push_back(ObstacleAdvice(*c.advice));
            if (writeError) {
                // A write that ran out of room names the room the update needs and what is free:
                // the disk's figure, or on the real disk here whatever it has now.
                ASSERT_EQ(lines.size(), 3u);
                EXPECT_EQ(ObstacleOf(e.Cause()), Obstacle::NoRoom);
                const std::string free =
                    c.freeBytes ? "D:\\ の空きは " + ReadableSize(*c.freeBytes, Rounding::Down) : " の空きは ";
                EXPECT_NE(lines[1].find(free), std::string::npos) << lines[1];
                EXPECT_NE(lines[1].find("アップデートには " + ReadableSize(needed, Rounding::Up)), std::string::npos)
                    << lines[1];
                lines.erase(lines.begin() + 1);
            }
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), advice);
        }
        ExpectOldFiles(folder.Path());
        EXPECT_EQ(test::List(folder.Path()), before);
        if (c.writesNothing) {
            EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
        }
    }
}

// Room to the byte the update needs lets it go on; a folder that is gone is found by the room
// check already and named as the first file that could not be made.
TEST(ApplyUpdate, RoomCheckPassesWithEnoughRoomAndFindsAMissingFolder) {
    TempFolder folder;
    AnsiString gameFolder = folder.Path();
    FaultyDisk roomy;
    roomy.freeBytes = RoomNeeded();
    ApplyUpdate(gameFolder, ProgramPayloads(), roomy);
    ExpectPayloads(folder.Path());

    AnsiString gone = folder.Path() + "\\gone";
    FaultyDisk disk;
    try {
        ApplyUpdate(gone, ProgramPayloads(), disk);
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder.Path()) + "\\gone\\" + FileOf(0) + " を作成できません");
        EXPECT_EQ(ObstacleOf(e.Cause()), Obstacle::FolderGone);
    }
    EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
}

// Two faults at once: the replacement leaves the old file under the backup's name, and the
// healing's rename back is refused for good. The old bytes are never lost: they stay in the
// backup, which the journal still names, nothing of the program's that the journal needs is
// removed, and the next run puts them back before it installs the set.
TEST(ApplyUpdate, OldFileThatCannotGoBackStaysAsBackupForTheNextRun) {
    for (std::size_t entry = 0; entry < kFiles; ++entry) {
        if (!test::EntryTried(entry)) continue;
        SCOPED_TRACE(FileOf(entry));
        TempFolder folder;
        WriteOldFiles(folder.Path());
        AnsiString gameFolder = folder.Path();
        // Earlier files go back first, one rename each; this one's is the next.
        FaultyDisk disk(
            FaultyDisk::Faults{{Op::Replace, static_cast<int>(entry) + 1, win32::kUnableToMoveReplacement2}} +
            FaultyDisk::Locked(Op::Rename, static_cast<int>(entry) + 1, 1000, win32::kGenFailure));
        EXPECT_THROW(ApplyUpdate(gameFolder, ProgramPayloads(), disk), EFCreateError);
        std::vector<AnsiString> left = test::List(folder.Path());
        EXPECT_EQ(std::count(left.begin(), left.end(), FileOf(entry)), 0);
        const auto backup = std::find_if(left.begin(), left.end(), [&](const AnsiString& name) {
            return name.rfind(FileOf(entry) + ".", 0) == 0 && name.ends_with(".bak");
        });
        ASSERT_NE(backup, left.end()) << "the old file is gone";
        EXPECT_TRUE(test::FileHolds(folder / *backup, OldFile(entry)));

        ApplyUpdate(gameFolder);
        ExpectPayloads(folder.Path());
        EXPECT_EQ(test::List(folder.Path()), TargetsAnd());
    }
}

// The run's first names are taken (files of the player's that happen to carry the run's token):
// the next names are made instead, the player's files keep their bytes, and nothing of the run's
// is left, as the journal reads the second names as the run's own.
TEST(ApplyUpdate, TakenNamesAreLeftAloneAndTheNextOnesMade) {
    TempFolder folder;
    WriteOldFiles(folder.Path());
    const AnsiString token = "0badc0de";
    std::vector<AnsiString> players;
    for (std::size_t i = 0; i < kFiles; ++i)
        for (const char* role : {".tmp", ".bak"}) {
            players.push_back(FileOf(i) + "." + token + role);
            test::WriteBytes(folder / players.back(), "the player's " + players.back());
        }
    AnsiString gameFolder = folder.Path();
    FaultyDisk disk;
    disk.token = token;

    ApplyUpdate(gameFolder, ProgramPayloads(), disk);
    ExpectPayloads(folder.Path());
    for (const auto& name : players) EXPECT_TRUE(test::FileHolds(folder / name, "the player's " + name));
    EXPECT_EQ(test::List(folder.Path()), TargetsAnd(players));
    EXPECT_EQ(disk.Calls(Op::CreateNew), static_cast<int>(4 * kFiles));  // each name tried twice
}

// The disk fills up while staging: the free room the player reads is measured once the run's
// stages are gone again, on a volume that holds the folder's files alone.
TEST(ApplyUpdate, RoomFigureAfterAFullDiskLeavesOutTheRunsOwnFiles) {
    TempFolder folder;
    WriteOldFiles(folder.Path());
    std::uint64_t old = 0;
    for (std::size_t i = 0; i < kFiles; ++i) old += OldFile(i).size();
    AnsiString gameFolder = folder.Path();
    FaultyDisk disk({{Op::Write, static_cast<int>(kFiles), win32::kDiskFull}});
    disk.capacity = RoomNeeded() + old;  // room to the byte
    try {
        ApplyUpdate(gameFolder, ProgramPayloads(), disk);
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Details(), NoRoomDetails("D:\\", RoomNeeded(), RoomNeeded()));
    }
    ExpectOldFiles(folder.Path());
    EXPECT_EQ(test::List(folder.Path()), TargetsAnd());
}

}  // namespace
}  // namespace setup::engine
