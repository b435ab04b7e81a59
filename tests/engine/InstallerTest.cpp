// The update set installed into real folders, with the payloads this test program carries as
// its own resources, exactly as the program does.
#include "engine/Installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    test::SaveFile(path, output.Data(), output.Size(), files);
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
    for (const char* name : {"GRA3", "DAT2"}) {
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

TEST(ApplyUpdate, ReplacesBothFilesWithTheDecodedPayloads) {
    TempFolder folder;
    test::WriteBytes(folder / "mg_gra3.mbl", Junk(600000, 'g'));  // longer than the new file
    test::WriteBytes(folder / "mg_data2.mbl", Junk(100, 'd'));  // shorter
    test::WriteBytes(folder / "mg_data.mbl", "base data");
    AnsiString gameFolder = folder.Path();

    ApplyUpdate(gameFolder);

    EXPECT_EQ(gameFolder, folder.Path() + "\\");
    EXPECT_EQ(test::ReadBytes(folder / "mg_gra3.mbl")->size(), Record("GRA3").decodedSize);
    EXPECT_EQ(test::ReadBytes(folder / "mg_data2.mbl")->size(), Record("DAT2").decodedSize);
    EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
    EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));
    EXPECT_TRUE(test::FileHolds(folder / "mg_data.mbl", "base data"));
    EXPECT_EQ(test::List(folder.Path()), (std::vector<AnsiString>{"mg_data.mbl", "mg_data2.mbl", "mg_gra3.mbl"}));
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
        EXPECT_TRUE(HoldsPayload(base / leaf + "\\mg_gra3.mbl", "GRA3"));
        EXPECT_TRUE(HoldsPayload(base / leaf + "\\mg_data2.mbl", "DAT2"));
        EXPECT_EQ(test::List(base.Path()), std::vector<AnsiString>{leaf});  // nothing beside the folder

        ApplyUpdate(gameFolder);  // a second run never adds a second separator
        EXPECT_EQ(gameFolder, normalised);
        EXPECT_EQ(test::List(base / leaf), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));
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
    const std::string gra3 = Container("GRA3"), dat2 = Container("DAT2");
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
        AnsiString name = "GRA3";
        std::optional<std::string> container = std::nullopt;  // in place of the program's own
        std::function<AnsiString(TempFolder&, const AnsiString& target)> arrange = nullptr;
        Expect expect = Expect::Damaged;
        bool fullDisk = false, outOfMemory = false, windowsOnly = false;
    };
    std::vector<std::unique_ptr<test::HeldOpen>> holders;
    std::vector<Case> cases = {
        {.what = "missing resource", .name = "NOPE", .expect = Expect::NotFound},
        {.what = "missing folder",
         .arrange = [](TempFolder& f, const AnsiString&) { return f.Path() + "\\gone\\mg_gra3.mbl"; },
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
        {.what = "header cut", .container = truncated(gra3, 5)},
        {.what = "header only", .container = truncated(gra3, 8)},
        {.what = "cut in half", .container = truncated(gra3, gra3.size() / 2)},
        {.what = "last byte missing", .container = truncated(gra3, gra3.size() - 1)},
        {.what = "cut in half, size field to match", .container = resized(gra3, gra3.size() / 2)},
        {.what = "one byte too many, size field to match", .container = resized(gra3, gra3.size() + 1)},
        {.what = "magic flipped", .container = flipped(gra3, 0)},
        {.what = "decoded size flipped", .container = flipped(gra3, 2)},
        // Reported as the damage it is, before the 16 MB that the field asks for are sought.
        {.what = "decoded size at its maximum, memory short", .container = maxSize(gra3), .outOfMemory = true},
        {.what = "packed size flipped", .container = flipped(gra3, 5)},
        {.what = "first flag byte flipped", .container = flipped(gra3, 8)},
        {.what = "first literal flipped", .container = flipped(gra3, 9)},
        {.what = "middle byte flipped", .container = flipped(gra3, gra3.size() / 2)},
        {.what = "DAT2 byte flipped after many refills",
         .name = "DAT2",
         .container = flipped(dat2, dat2.size() * 7 / 8)},
        {.what = "DAT2 cut, size field to match", .name = "DAT2", .container = resized(dat2, dat2.size() - 4096)},
    };

    for (const auto& c : cases) {
#ifndef _WIN32
        if (c.windowsOnly) continue;
#endif
        SCOPED_TRACE(c.what);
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

// A refused target fails the whole set before either file is touched, and the next ApplyUpdate
// installs both.
TEST(ApplyUpdate, RefusedTargetLeavesBothFilesAndARetryWritesBoth) {
    for (const char* refused : {"mg_gra3.mbl", "mg_data2.mbl"}) {
        SCOPED_TRACE(refused);
        TempFolder folder;
        const std::string oldGra3 = Junk(3000, 'g'), oldData2 = Junk(4000, 'd');
        test::WriteBytes(folder / "mg_gra3.mbl", oldGra3);
        test::WriteBytes(folder / "mg_data2.mbl", oldData2);
        test::SetReadOnly(folder / refused, true);
        AnsiString gameFolder = folder.Path();

        try {
            ApplyUpdate(gameFolder);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / refused) + " を作成できません");
        }
        EXPECT_TRUE(test::FileHolds(folder / "mg_gra3.mbl", oldGra3));
        EXPECT_TRUE(test::FileHolds(folder / "mg_data2.mbl", oldData2));
        EXPECT_EQ(test::List(folder.Path()), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));

        test::SetReadOnly(folder / refused, false);
        ApplyUpdate(gameFolder);
        EXPECT_EQ(gameFolder, folder.Path() + "\\");
        EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
        EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));
    }
}

// A damaged second payload is found before the first file is touched.
TEST(ApplyUpdate, DamagedSecondPayloadLeavesBothFiles) {
    TempFolder folder;
    test::WriteBytes(folder / "mg_gra3.mbl", Junk(3000, 'g'));
    test::WriteBytes(folder / "mg_data2.mbl", Junk(4000, 'd'));
    ReplacedPayloads payloads;
    std::string dat2 = Container("DAT2");
    dat2[dat2.size() / 3] ^= 0x40;
    payloads.containers["DAT2"] = dat2;
    AnsiString gameFolder = folder.Path();
    EXPECT_THROW(ApplyUpdate(gameFolder, payloads, DiskFileSystem()), EPayloadDamaged);
    EXPECT_TRUE(test::FileHolds(folder / "mg_gra3.mbl", Junk(3000, 'g')));
    EXPECT_TRUE(test::FileHolds(folder / "mg_data2.mbl", Junk(4000, 'd')));
    EXPECT_EQ(test::List(folder.Path()), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));
}

FaultyDisk::Faults operator+(FaultyDisk::Faults a, const FaultyDisk::Faults& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The update set is one step: a fault at any step of either file, the restore of the first one
// included, leaves the folder with exactly the files it had, byte for byte, and nothing else.
// Calls are counted over the whole update: both targets are checked (Check 1 and 2), both stages
// made (CreateNew 1 and 2, Close 1 and 2) before the backups' names are reserved (CreateNew 3 and
// 4, Close 3 and 4) and the targets replaced (Replace 1 and 2, or MoveNew where there was no file).
// A lock that never lets go fails its step after the wait, and nothing else is retried. A file
// that another program takes away before its replacement is not brought back; nothing of ours
// is left in its place.
TEST(ApplyUpdate, FaultAtAnyStepLeavesTheFolderAsItWas) {
    enum class Expect { CreateGra3, CreateData2, Write };
    using F = FaultyDisk::Faults;
    constexpr int kForGood = 1000;
    struct Case {
        const char* what;
        bool gra3Existed, data2Existed;
        F faults;
        Expect expect;
        SystemError cause = win32::kGenFailure;
        bool waits = false;  // met a lock that never let go
        bool data2ReadOnly = false;  // refused by the saver's own rule, on the real disk
        bool gra3Vanishes = false;  // taken away after the check, just before the first replace
    };
    const Case cases[] = {
        {"first stage cannot be created", true, true, {{Op::CreateNew, 1}}, Expect::CreateGra3},
        {"first write short", true, true, {{Op::Write, 1}}, Expect::Write},
        {"first flush fails", true, true, {{Op::Flush, 1}}, Expect::Write},
        {"second stage cannot be created", true, true, {{Op::CreateNew, 2}}, Expect::CreateData2},
        {"second write short", true, true, {{Op::Write, 2}}, Expect::Write},
        {"second close fails", true, true, {{Op::Close, 2}}, Expect::Write},
        {"first backup name cannot be reserved", true, true, {{Op::CreateNew, 3}}, Expect::CreateGra3},
        {"first replace fails", true, true, {{Op::Replace, 1}}, Expect::CreateGra3},
        {"second backup name cannot be reserved", true, true, {{Op::CreateNew, 4}}, Expect::CreateData2},
        {"second replace fails", true, true, {{Op::Replace, 2}}, Expect::CreateData2},
        {"second replace and the restore's rename fail",
         true,
         true,
         {{Op::Replace, 2}, {Op::MoveBack, 1}},
         Expect::CreateData2},
        {"second replace fails, the restore's rename is locked a while", true, true,
         F{{Op::Replace, 2}} + FaultyDisk::Locked(Op::MoveBack, 1, 3), Expect::CreateData2},
        {"no files yet, first move fails", false, false, {{Op::MoveNew, 1}}, Expect::CreateGra3},
        {"no files yet, second move fails", false, false, {{Op::MoveNew, 2}}, Expect::CreateData2},
        {"no mg_data2.mbl yet, its move fails", true, false, {{Op::MoveNew, 1}}, Expect::CreateData2},
        {"no mg_gra3.mbl yet, second replace fails", false, true, {{Op::Replace, 1}}, Expect::CreateData2},
        // ReplaceFile's own outcomes: both files where they were, or the old one under the backup
        // name, from where it goes back.
        {"first replace leaves both files",
         true,
         true,
         {{Op::Replace, 1, win32::kUnableToMoveReplacement}},
         Expect::CreateGra3,
         win32::kUnableToMoveReplacement},
        {"second replace leaves both files",
         true,
         true,
         {{Op::Replace, 2, win32::kUnableToMoveReplacement}},
         Expect::CreateData2,
         win32::kUnableToMoveReplacement},
        {"first replace leaves the old file as backup",
         true,
         true,
         {{Op::Replace, 1, win32::kUnableToMoveReplacement2}},
         Expect::CreateGra3,
         win32::kUnableToMoveReplacement2},
        {"second replace leaves the old file as backup",
         true,
         true,
         {{Op::Replace, 2, win32::kUnableToMoveReplacement2}},
         Expect::CreateData2,
         win32::kUnableToMoveReplacement2},
        {"old file left as backup, its way back locked a while", true, true,
         F{{Op::Replace, 1, win32::kUnableToMoveReplacement2}} + FaultyDisk::Locked(Op::MoveNew, 1, 2),
         Expect::CreateGra3, win32::kUnableToMoveReplacement2},
        // Locks that never let go: the game holds its file.
        {"mg_data2.mbl held for good, found before writing", true, true, FaultyDisk::Locked(Op::Check, 2, kForGood),
         Expect::CreateData2, win32::kSharingViolation, true},
        {"first stage's name locked for good", true, true,
         FaultyDisk::Locked(Op::CreateNew, 1, kForGood, win32::kAccessDenied), Expect::CreateGra3, win32::kAccessDenied,
         true},
        {"second replace locked for good", true, true,
         FaultyDisk::Locked(Op::Replace, 2, kForGood, win32::kUnableToRemoveReplaced), Expect::CreateData2,
         win32::kUnableToRemoveReplaced, true},
        {"no files yet, first move locked for good", false, false,
         FaultyDisk::Locked(Op::MoveNew, 1, kForGood, win32::kLockViolation), Expect::CreateGra3, win32::kLockViolation,
         true},
        // Refused at once: no lock to wait for, and the player reads access denied.
        {.what = "mg_data2.mbl read-only",
         .gra3Existed = true,
         .data2Existed = true,
         .faults = {},
         .expect = Expect::CreateData2,
         .cause = win32::kAccessDenied,
         .data2ReadOnly = true},
        // The new mg_gra3.mbl takes the free name, and goes again with the roll-back.
        {.what = "mg_gra3.mbl vanishes before its replace, second replace fails",
         .gra3Existed = true,
         .data2Existed = true,
         .faults = {{Op::Replace, 2}},
         .expect = Expect::CreateData2,
         .gra3Vanishes = true},
    };
    const std::string oldGra3 = Junk(3000, 'g'), oldData2 = Junk(4000, 'd');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.gra3Existed) test::WriteBytes(folder / "mg_gra3.mbl", oldGra3);
        if (c.data2Existed) test::WriteBytes(folder / "mg_data2.mbl", oldData2);
        test::WriteBytes(folder / "mg_data.mbl", "base data");
        auto before = test::List(folder.Path());
        AnsiString gameFolder = folder.Path();
        if (c.data2ReadOnly) test::SetReadOnly(folder / "mg_data2.mbl", true);

        FaultyDisk disk(c.faults);
        if (c.gra3Vanishes) {
            disk.Meanwhile(Op::Replace, 1,
                           [&] { ASSERT_EQ(DiskFileSystem().Remove(folder / "mg_gra3.mbl"), win32::kNoError); });
            std::erase(before, "mg_gra3.mbl");
        }
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            const char* file = c.expect == Expect::CreateGra3 ? "mg_gra3.mbl" : "mg_data2.mbl";
            EXPECT_NE(c.expect, Expect::Write);
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder / file) + " を作成できません");
            EXPECT_EQ(e.Cause(), c.cause);
            EXPECT_EQ(e.Details(), FailureDetails(c.cause));
        } catch (const EWriteError& e) {
            EXPECT_EQ(c.expect, Expect::Write);
            EXPECT_EQ(e.Cause(), c.cause);
        }
        if (c.gra3Existed && !c.gra3Vanishes) {
            EXPECT_TRUE(test::FileHolds(folder / "mg_gra3.mbl", oldGra3));
        }
        if (c.data2Existed) {
            EXPECT_TRUE(test::FileHolds(folder / "mg_data2.mbl", oldData2));
        }
        EXPECT_EQ(test::List(folder.Path()), before);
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
        if (c.data2ReadOnly || (c.waits && c.faults.front().op == Op::Check)) {
            EXPECT_EQ(disk.Calls(Op::CreateNew), 0) << "a file was made before the target was found refused";
        }

        if (c.data2ReadOnly) test::SetReadOnly(folder / "mg_data2.mbl", false);
        ApplyUpdate(gameFolder);  // and the next try installs the whole set
        EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
        EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));
    }
}

// Another program takes a target away between the check and its replacement: the new file takes
// the free name, as the next run would put it there, and no placeholder of ours stays behind.
// When the whole game folder went, the player is told that it is gone, and nothing is made again.
TEST(ApplyUpdate, TargetThatVanishesBeforeItsReplaceTakesTheFreeName) {
    struct Case {
        const char* what;
        int replace;  // the replace call it vanishes before
        const char* vanishes;  // a file of the folder, or nullptr for the folder itself
    };
    const Case cases[] = {
        {"mg_gra3.mbl", 1, "mg_gra3.mbl"},
        {"mg_data2.mbl", 2, "mg_data2.mbl"},
        {"the game folder", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder base;
        const AnsiString game = base / "game";
        ASSERT_TRUE(test::MakeFolder(game));
        test::WriteBytes(game + "\\mg_gra3.mbl", Junk(3000, 'g'));
        test::WriteBytes(game + "\\mg_data2.mbl", Junk(4000, 'd'));
        AnsiString gameFolder = game;
        FaultyDisk disk;
        disk.Meanwhile(Op::Replace, c.replace, [&] {
            if (c.vanishes)
                ASSERT_EQ(DiskFileSystem().Remove(game + "\\" + c.vanishes), win32::kNoError);
            else
                test::RemoveFolder(game);
        });

        if (c.vanishes) {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            EXPECT_TRUE(HoldsPayload(game + "\\mg_gra3.mbl", "GRA3"));
            EXPECT_TRUE(HoldsPayload(game + "\\mg_data2.mbl", "DAT2"));
            EXPECT_EQ(test::List(game), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));
        } else {
            try {
                ApplyUpdate(gameFolder, ProgramPayloads(), disk);
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(game) + "\\mg_gra3.mbl を作成できません");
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
        int call;
        SystemError error;
        bool filesExist = true;
    };
    const Step steps[] = {
        {"check of mg_gra3.mbl", Op::Check, 1, win32::kSharingViolation},
        {"check of mg_data2.mbl", Op::Check, 2, win32::kLockViolation},
        {"first stage", Op::CreateNew, 1, win32::kAccessDenied},
        {"second stage", Op::CreateNew, 2, win32::kSharingViolation},
        {"second backup name", Op::CreateNew, 4, win32::kAccessDenied},
        {"first replace", Op::Replace, 1, win32::kUnableToRemoveReplaced},
        {"second replace", Op::Replace, 2, win32::kSharingViolation},
        {"first move into a free name", Op::MoveNew, 1, win32::kSharingViolation, false},
        {"second move into a free name", Op::MoveNew, 2, win32::kAccessDenied, false},
    };
    for (const auto& step : steps) {
        for (int tries : {1, 2, 5}) {
            SCOPED_TRACE(std::string(step.what) + ", locked for " + std::to_string(tries) + " tries");
            TempFolder folder;
            if (step.filesExist) {
                test::WriteBytes(folder / "mg_gra3.mbl", Junk(3000, 'g'));
                test::WriteBytes(folder / "mg_data2.mbl", Junk(4000, 'd'));
            }
            AnsiString gameFolder = folder.Path();
            FaultyDisk disk(FaultyDisk::Locked(step.op, step.call, tries, step.error));

            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
            EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));
            EXPECT_EQ(test::List(folder.Path()), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));
            EXPECT_GT(disk.PausedMilliseconds(), 0u);
            EXPECT_LT(disk.PausedMilliseconds(), kLockWaitMilliseconds);
        }
    }
}

// Each obstacle the player can act on gets its line below the message, from the step where it
// shows; the volume without room is found before anything is written, with its figures.
TEST(ApplyUpdate, FailuresSayWhyAndWhatToDo) {
    struct Case {
        const char* what;
        FaultyDisk::Faults faults;
        std::optional<std::uint64_t> freeBytes;
        std::string message;  // the file name, or "" for the write error
        std::vector<std::string> lines;  // below the message, after the system's sentence
        bool writesNothing = false;
    };
    const std::string inUse =
        "『カルドネア』か別のプログラムがこのファイルを使用中です。『カルドネア』と、"
        "そのファイルを使うプログラムを終了してから、もう一度 [アップデート開始] を押してください。";
    const std::string noRoom =
        "不要なファイルを削除して空きを作ってから、もう一度 [アップデート開始] を押してください。";
    const std::string gone =
        "ゲームのフォルダーが見つかりません。[アップデート先変更] でゲームのフォルダーを選び直してください。";
    const std::string denied =
        "このファイルかフォルダーへの書き込みが許可されていないか、ファイルが読み取り専用です。"
        "ファイルの読み取り専用を外すか、管理者として実行してから、もう一度 [アップデート開始] を押してください。";
    const std::string protectedDisk =
        "ディスクが書き込み禁止になっています。書き込みできるようにしてから、もう一度 [アップデート開始] "
        "を押してください。";
    const Case cases[] = {
        {"sharing violation",
         FaultyDisk::Locked(Op::Check, 2, 1000, win32::kSharingViolation),
         {},
         "mg_data2.mbl",
         {inUse},
         true},
        {"lock violation", FaultyDisk::Locked(Op::Replace, 1, 1000, win32::kLockViolation), {}, "mg_gra3.mbl", {inUse}},
        {"replaced file cannot be removed",
         FaultyDisk::Locked(Op::Replace, 2, 1000, win32::kUnableToRemoveReplaced),
         {},
         "mg_data2.mbl",
         {inUse}},
        {"access denied",
         FaultyDisk::Locked(Op::CreateNew, 1, 1000, win32::kAccessDenied),
         {},
         "mg_gra3.mbl",
         {denied}},
        {"write protected", {{Op::CreateNew, 1, win32::kWriteProtect}}, {}, "mg_gra3.mbl", {protectedDisk}},
        {"file not found", {{Op::CreateNew, 2, win32::kFileNotFound}}, {}, "mg_data2.mbl", {gone}},
        {"path not found", {{Op::CreateNew, 1, win32::kPathNotFound}}, {}, "mg_gra3.mbl", {gone}},
        {"no advice for the unexpected", {{Op::Replace, 1, win32::kGenFailure}}, {}, "mg_gra3.mbl", {}},
        {"volume short of room",
         {},
         300 * 1024,
         "",
         {"D:\\ の空きは 300 KB ですが、アップデートには 600 KB 必要です。", noRoom},
         true},
        {"volume full", {}, 0, "", {"D:\\ の空きは 0 バイトですが、アップデートには 600 KB 必要です。", noRoom}, true},
        {"disk full while writing", {{Op::Write, 2, win32::kDiskFull}}, {}, "", {}},
        {"handle disk full while writing", {{Op::Write, 1, win32::kHandleDiskFull}}, {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::WriteBytes(folder / "mg_gra3.mbl", Junk(3000, 'g'));
        test::WriteBytes(folder / "mg_data2.mbl", Junk(4000, 'd'));
        const auto before = test::List(folder.Path());
        AnsiString gameFolder = folder.Path();
        FaultyDisk disk(c.faults);
        disk.freeBytes = c.freeBytes;
        try {
            ApplyUpdate(gameFolder, ProgramPayloads(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& e) {
            const bool writeError = dynamic_cast<const EWriteError*>(&e) != nullptr;
            EXPECT_EQ(writeError, c.message.empty());
            EXPECT_EQ(e.Message(), c.message.empty()
                                       ? "ストリームへの書き込みエラー"
                                       : "ファイル " + AnsiToUtf8(folder / c.message) + " を作成できません");
            std::vector<std::string> lines;
            std::string details = e.Details();
            for (std::size_t at; (at = details.find('\n')) != std::string::npos; details.erase(0, at + 1))
                lines.push_back(details.substr(0, at));
            lines.push_back(details);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), SystemErrorText(e.Cause()));
            if (writeError) {
                // A write that ran out of room names the room the update needs and what is free
                // now, on the real disk here.
                ASSERT_EQ(lines.size(), 3u);
                EXPECT_EQ(ObstacleOf(e.Cause()), Obstacle::NoRoom);
                if (!c.lines.empty()) {
                    EXPECT_EQ(lines[1], c.lines[0]);
                } else {
                    EXPECT_NE(lines[1].find(" の空きは "), std::string::npos) << lines[1];
                    EXPECT_NE(lines[1].find("ですが、アップデートには 600 KB 必要です。"), std::string::npos)
                        << lines[1];
                }
                EXPECT_EQ(lines[2], noRoom);
            } else {
                EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines);
            }
        }
        EXPECT_TRUE(test::FileHolds(folder / "mg_gra3.mbl", Junk(3000, 'g')));
        EXPECT_TRUE(test::FileHolds(folder / "mg_data2.mbl", Junk(4000, 'd')));
        EXPECT_EQ(test::List(folder.Path()), before);
        if (c.writesNothing) {
            EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
        }
    }
}

// Enough room, to the byte a person is shown, lets the update go on; a folder that is gone is
// found by the room check already and named as the first file that could not be made.
TEST(ApplyUpdate, RoomCheckPassesWithEnoughRoomAndFindsAMissingFolder) {
    TempFolder folder;
    AnsiString gameFolder = folder.Path();
    FaultyDisk roomy;
    roomy.freeBytes = 600 * 1024;
    ApplyUpdate(gameFolder, ProgramPayloads(), roomy);
    EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));

    AnsiString gone = folder.Path() + "\\gone";
    FaultyDisk disk;
    try {
        ApplyUpdate(gone, ProgramPayloads(), disk);
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(folder.Path()) + "\\gone\\mg_gra3.mbl を作成できません");
        EXPECT_EQ(ObstacleOf(e.Cause()), Obstacle::FolderGone);
    }
    EXPECT_EQ(disk.Calls(Op::CreateNew), 0);
}

// Should the old first file not go back at all, neither by the roll-back nor by the healing that
// follows it, its bytes are never lost: they stay in the backup, which the journal still names,
// and the next run puts them back before it installs the set.
TEST(ApplyUpdate, RestoreThatCannotBeDoneKeepsTheOldFileAsBackupForTheNextRun) {
    TempFolder folder;
    const std::string oldGra3 = Junk(3000, 'g'), oldData2 = Junk(4000, 'd');
    test::WriteBytes(folder / "mg_gra3.mbl", oldGra3);
    test::WriteBytes(folder / "mg_data2.mbl", oldData2);
    AnsiString gameFolder = folder.Path();
    FaultyDisk disk(FaultyDisk::Faults{{Op::Replace, 2}, {Op::MoveBack, 1}, {Op::Copy, 1}, {Op::Delete, 1}});
    EXPECT_THROW(ApplyUpdate(gameFolder, ProgramPayloads(), disk), EFCreateError);
    EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
    EXPECT_TRUE(test::FileHolds(folder / "mg_data2.mbl", oldData2));
    const auto names = test::List(folder.Path());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names[2].starts_with("mg_gra3.mbl.") && names[2].ends_with(".bak")) << names[2];
    EXPECT_TRUE(test::FileHolds(folder / names[2], oldGra3));

    ApplyUpdate(gameFolder);
    EXPECT_TRUE(HoldsPayload(folder / "mg_gra3.mbl", "GRA3"));
    EXPECT_TRUE(HoldsPayload(folder / "mg_data2.mbl", "DAT2"));
    EXPECT_EQ(test::List(folder.Path()), (std::vector<AnsiString>{"mg_data2.mbl", "mg_gra3.mbl"}));
}

}  // namespace
}  // namespace setup::engine
