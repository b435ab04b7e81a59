// The guard of a folder's journal, under Wine: the key of a running SETUP under
// HKLM\SOFTWARE\XVK_SETUP\Runs keeps a second one off the folder; a key that a run cut off left
// does not, nor anything a user could make before SETUP runs. The other SETUP is this program,
// started again as a child.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "TestFiles.h"
#include "base/ScopedWin.h"
#include "engine/Crc32.h"
#include "engine/JournalStore.h"

namespace setup::engine {
namespace {

constexpr char kHoldSwitch[] = "--hold-journal=";
constexpr char kRunsKey[] = "SOFTWARE\\XVK_SETUP\\Runs";

// The child's side: started as "<this test> --hold-journal=<key>", it holds the key's journal,
// answers one byte on standard output ("1" holding, "0" not) and keeps it until its standard
// input closes or it is killed. It runs before main, so no test runs in the child.
struct HoldingChild {
    HoldingChild() {
        const std::string commandLine = GetCommandLineA();
        const auto at = commandLine.find(kHoldSwitch);
        if (at == std::string::npos) return;
        std::unique_ptr<JournalSlot> slot;
        const bool holding =
            SystemJournals().Hold(commandLine.substr(at + sizeof kHoldSwitch - 1), slot) == win32::kNoError;
        DWORD n = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), holding ? "1" : "0", 1, &n, nullptr);
        char byte;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr) && n > 0) {
        }
        slot.reset();
        ExitProcess(0);
    }
} holdingChild;

// Another SETUP holding key, in a child process, until this object ends.
class Holder {
public:
    explicit Holder(const AnsiString& key) : child_("\"" + test::ThisProgram() + "\" " + kHoldSwitch + key) {}

    bool Holding() const { return child_.Ready(); }
    HANDLE Process() const { return child_.Process(); }
    // Ends the child as a crash does: nothing of it runs any more, its slot's end neither.
    void Kill() {
        TerminateProcess(Process(), 3);
        WaitForSingleObject(Process(), 10000);
    }
    // Lets go of the ended child's handle, the last one, and waits until its id is no process's
    // (Wine drops an ended process a moment after its last handle).
    bool Forget() {
        DWORD id = 0;
        {
            const ScopedObject ended(child_.TakeProcess());
            id = GetProcessId(ended.Get());
        }
        for (int wait = 0; wait < 100; ++wait, Sleep(50)) {
            const ScopedObject process(OpenProcess(SYNCHRONIZE, FALSE, id));
            if (!process && GetLastError() == ERROR_INVALID_PARAMETER) return true;
        }
        return false;
    }

private:
    test::WaitingChild child_;
};

// A key for this process alone: both builds may run this test at once in one prefix.
AnsiString UniqueKey(const char* name) { return "GUARD-" + EightHexDigits(GetCurrentProcessId()) + "." + name; }

AnsiString RunKey(const AnsiString& key) {
    AnsiString path = kRunsKey;
    path += '\\';
    return path += key;
}

// A run's record as SETUP writes it: the process id, then the process's creation time.
std::string Record(DWORD processId, FILETIME created) {
    std::string bytes(reinterpret_cast<const char*>(&processId), sizeof processId);
    return bytes.append(reinterpret_cast<const char*>(&created), sizeof created);
}

std::string RecordOf(HANDLE process) {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    return Record(GetProcessId(process), created);
}

// What the run key of key holds: nothing when there is no such key, empty bytes for a key without a
// record.
std::optional<std::string> RunOf(const AnsiString& key) {
    ScopedRegKey run;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, RunKey(key).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, run.Out()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    char bytes[64];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(run.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes), &size) != ERROR_SUCCESS)
        return std::string();
    return std::string(bytes, size);
}

// A run key made by hand, volatile as SETUP makes it, with record unless that is empty; deleted
// when the returned object ends.
std::shared_ptr<void> PlantRun(const AnsiString& key, const std::string& record) {
    ScopedRegKey run;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, RunKey(key).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, run.Out(), nullptr),
              ERROR_SUCCESS);
    if (!record.empty()) {
        EXPECT_EQ(RegSetValueExA(run.Get(), nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(record.data()),
                                 static_cast<DWORD>(record.size())),
                  ERROR_SUCCESS);
    }
    return std::shared_ptr<void>(
        nullptr, [key](void*) { RegDeleteKeyExA(HKEY_LOCAL_MACHINE, RunKey(key).c_str(), KEY_WOW64_64KEY, 0); });
}

// A holder in a child, killed while it holds; its handle kept open or not.
std::shared_ptr<void> KilledHolder(const AnsiString& key, bool handleKept) {
    auto holder = std::make_shared<Holder>(key);
    EXPECT_TRUE(holder->Holding());
    holder->Kill();
    EXPECT_TRUE(RunOf(key)) << "the kill left no run key";
    if (!handleKept) {
        EXPECT_TRUE(holder->Forget()) << "the killed child's id stays a process's";
    }
    return holder;
}

// What a user may make before SETUP runs: the mutex the folder's guard once was, owned, with an
// access list that lets nobody in.
std::shared_ptr<void> SquattedMutex(const AnsiString& key) {
    const AnsiString folded = AsciiUpperCase(key);
    const AnsiString name = "Global\\XVK_SETUP.journal." +
                            EightHexDigits(Crc32(reinterpret_cast<const std::uint8_t*>(folded.data()), folded.size()));
    SECURITY_DESCRIPTOR descriptor;
    ACL empty;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    auto mutex = std::make_shared<ScopedObject>(CreateMutexA(&attributes, TRUE, name.c_str()));
    EXPECT_TRUE(*mutex);
    return mutex;
}

struct Before {
    const char* what;
    const char* name;  // of the case's key
    // Makes what is there when this process asks for the key; what it returns keeps it so.
    std::function<std::shared_ptr<void>(const AnsiString& key)> make;
    SystemError hold;  // what the Hold of the key then gives
};

const Before kBefore[] = {
    {"nothing", "none", [](const AnsiString&) { return std::shared_ptr<void>(); }, win32::kNoError},
    {"another SETUP that holds the key", "live",
     [](const AnsiString& key) {
         auto holder = std::make_shared<Holder>(key);
         EXPECT_TRUE(holder->Holding());
         return holder;
     },
     kAnotherUpdateRuns},
    {"the key of a run that has not written its record yet", "unwritten",
     [](const AnsiString& key) { return PlantRun(key, ""); }, kAnotherUpdateRuns},
    {"the key of a run that was killed, its ended process kept by a handle", "killed",
     [](const AnsiString& key) { return KilledHolder(key, true); }, win32::kNoError},
    {"the key of a run that was killed, its process gone", "gone",
     [](const AnsiString& key) { return KilledHolder(key, false); }, win32::kNoError},
    {"a record of a running process that began at another time (its id used again)", "reused",
     [](const AnsiString& key) {
         return PlantRun(key, Record(GetCurrentProcessId(), FILETIME{1, 0}));
     },
     win32::kNoError},
    {"a record of an ended run that another SETUP is clearing away at this moment", "clearing",
     [](const AnsiString& key) {
         const DWORD id = GetCurrentProcessId();
         auto record = PlantRun(key, Record(id, FILETIME{1, 0}));
         // The claim of the one SETUP that deletes an ended run's key: "<key>!<id><creation time>".
         auto claim = PlantRun(key + "!" + EightHexDigits(id) + EightHexDigits(0) + EightHexDigits(1), "");
         return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(record, claim);
     },
     kAnotherUpdateRuns},
    {"the old guard's mutex, made first and shut to everyone", "squatted", SquattedMutex, win32::kNoError},
};

TEST(JournalGuard, WhatIsThereBeforeDecidesTheHold) {
    const std::string ours = RecordOf(GetCurrentProcess());
    for (const Before& before : kBefore) {
        SCOPED_TRACE(before.what);
        const AnsiString key = UniqueKey(before.name);
        const auto keep = before.make(key);
        const auto found = RunOf(key);

        std::unique_ptr<JournalSlot> slot;
        EXPECT_EQ(SystemJournals().Hold(key, slot), before.hold);
        if (before.hold == win32::kNoError) {
            ASSERT_TRUE(slot);
            EXPECT_EQ(RunOf(key), ours);
        } else {
            EXPECT_FALSE(slot);
            EXPECT_EQ(RunOf(key), found) << "the refused Hold changed the other run's key";
        }
        // Other folders go on meanwhile.
        std::unique_ptr<JournalSlot> other;
        EXPECT_EQ(SystemJournals().Hold(key + "-other", other), win32::kNoError);

        if (slot) {
            slot.reset();
            EXPECT_EQ(RunOf(key), std::nullopt) << "the slot's end left its run key";
        }
    }
}

// The key names a registry key: a "\" in it would name another one.
TEST(JournalGuard, AKeyWithOtherCharactersIsRefused) {
    const AnsiString key = UniqueKey("parent") + "\\child";
    std::unique_ptr<JournalSlot> slot;
    EXPECT_NE(SystemJournals().Hold(key, slot), win32::kNoError);
    EXPECT_FALSE(slot);
    EXPECT_EQ(RunOf(UniqueKey("parent")), std::nullopt);
}

}  // namespace
}  // namespace setup::engine
