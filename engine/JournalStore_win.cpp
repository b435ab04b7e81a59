// The journals on Windows: one binary value per game folder under
// HKEY_LOCAL_MACHINE\SOFTWARE\XVK_SETUP\Journals, named by the folder's key.
//
// Only administrators may make or write keys under HKLM\SOFTWARE, so no user can plant a journal
// or prepare its key before SETUP runs; a folder under ProgramData, by contrast, may be made by
// any user first. Both builds use the 64-bit view, so that the 32-bit SETUP on 64-bit Windows
// finds the journal the 64-bit one left, and the other way round. A value is written whole, and
// RegFlushKey puts it on the disk before the step it announces.
//
// The registry cannot be held open without sharing, so the run that holds a journal says so in
// the same place: a volatile key HKLM\SOFTWARE\XVK_SETUP\Runs\<folder key>, made by the run
// that finds it missing and holding that run's process id and creation time (ids are used again).
// A named object of the global namespace would not do: any user may make one of the name first,
// with an access list that shuts administrators out. A second SETUP, in another user's session,
// that finds the key of a running process leaves the folder alone. The key of a run that was cut
// off names a process that has ended, and counts as free: the next run deletes it and makes its
// own. A restart forgets every key, as the registry never writes a volatile one to the disk. Left
// open: a run cut off between making its key and writing its record (a few instructions) leaves a
// key that holds the folder until the restart, as it cannot be told from a run that has just begun.
#include "engine/JournalStore.h"

#include <windows.h>

#include <ntsecapi.h>

#include "base/ScopedWin.h"

namespace setup::engine {
namespace {

constexpr const char* kJournalsKey = "SOFTWARE\\XVK_SETUP\\Journals";
constexpr const char* kRunsKey = "SOFTWARE\\XVK_SETUP\\Runs";
constexpr REGSAM kView = KEY_WOW64_64KEY;

// A run as its key records it, the same in both builds.
struct RunRecord {
    DWORD processId;
    FILETIME created;
};
static_assert(sizeof(RunRecord) == 12);

bool SameRun(const RunRecord& a, const RunRecord& b) {
    return a.processId == b.processId && CompareFileTime(&a.created, &b.created) == 0;
}

RunRecord ThisRun() {
    RunRecord run{GetCurrentProcessId(), {}};
    FILETIME exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &run.created, &exited, &kernel, &user);
    return run;
}

// False when the record is missing or short, as a run leaves it between making its key and
// writing the record.
bool ReadRun(HKEY run, RunRecord& record) {
    DWORD type = 0, size = sizeof record;
    const LSTATUS status = RegQueryValueExA(run, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&record), &size);
    return status == ERROR_SUCCESS && type == REG_BINARY && size == sizeof record;
}

// Whether the recorded run is over: no process has its id, or one that began at another time, or
// its process has ended (an ended process keeps its id while anyone holds a handle to it). A
// process that will not even be queried is no SETUP: SETUP runs elevated, and every administrator
// may query an elevated process.
bool RunEnded(const RunRecord& record) {
    const ScopedObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, record.processId));
    if (!process) {
        const DWORD error = GetLastError();
        return error == ERROR_INVALID_PARAMETER || error == ERROR_ACCESS_DENIED;
    }
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return false;
    return CompareFileTime(&created, &record.created) != 0 || WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// Two SETUPs may find the same ended run at once. Only the one that makes this key, named by the
// run, deletes the run's key: the other, deleting it by name a moment later, would delete the key
// the first had just made for itself. The claim stays until the restart (one small key per run
// cut off): a SETUP that read the ended run long ago could otherwise claim it again.
bool ClaimEndedRun(HKEY runs, const AnsiString& folderKey, const RunRecord& ended) {
    const AnsiString name = folderKey + "!" + EightHexDigits(ended.processId) +
                            EightHexDigits(ended.created.dwHighDateTime) + EightHexDigits(ended.created.dwLowDateTime);
    ScopedRegKey claim;
    DWORD disposition = 0;
    return RegCreateKeyExA(runs, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_QUERY_VALUE | kView, nullptr,
                           claim.Out(), &disposition) == ERROR_SUCCESS &&
           disposition == REG_CREATED_NEW_KEY;
}

class RegistrySlot final : public JournalSlot {
public:
    RegistrySlot(ScopedRegKey runs, ScopedRegKey run, ScopedRegKey journals, AnsiString folderKey,
                 const RunRecord& ours)
        : runs_(std::move(runs)),
          run_(std::move(run)),
          key_(std::move(journals)),
          value_(std::move(folderKey)),
          ours_(ours) {}
    // The run's key goes only while it still names this run.
    ~RegistrySlot() override {
        RunRecord now;
        if (ReadRun(run_.Get(), now) && SameRun(now, ours_)) RegDeleteKeyExA(runs_.Get(), value_.c_str(), kView, 0);
    }

    SystemError Read(std::string& bytes) override {
        bytes.clear();
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueExA(key_.Get(), value_.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return win32::kNoError;
        if (status != ERROR_SUCCESS) return static_cast<SystemError>(status);
        bytes.resize(size);
        status =
            RegQueryValueExA(key_.Get(), value_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        bytes.resize(size);
        return static_cast<SystemError>(status);
    }

    SystemError Append(const std::string& bytes) override {
        std::string all;
        if (const SystemError error = Read(all); error != win32::kNoError) return error;
        return Rewrite(all + bytes);
    }

    SystemError Rewrite(const std::string& bytes) override {
        LSTATUS status = RegSetValueExA(key_.Get(), value_.c_str(), 0, REG_BINARY,
                                        reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        if (status == ERROR_SUCCESS) status = RegFlushKey(key_.Get());
        return static_cast<SystemError>(status);
    }

    SystemError Remove() override {
        LSTATUS status = RegDeleteValueA(key_.Get(), value_.c_str());
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        if (status == ERROR_SUCCESS) status = RegFlushKey(key_.Get());
        return static_cast<SystemError>(status);
    }

private:
    ScopedRegKey runs_, run_, key_;
    AnsiString value_;
    RunRecord ours_;
};

class RegistryJournals final : public JournalStore {
public:
    SystemError Hold(const AnsiString& folderKey, std::unique_ptr<JournalSlot>& slot) override {
        if (!IsFolderKey(folderKey)) return ERROR_INVALID_NAME;
        // Runs itself is lasting, so that XVK_SETUP, which a first run makes with it, can still
        // hold Journals: a volatile key holds no lasting one.
        ScopedRegKey runs;
        LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_CREATE_SUB_KEY | kView, nullptr, runs.Out(), nullptr);
        if (status != ERROR_SUCCESS) return static_cast<SystemError>(status);
        const RunRecord ours = ThisRun();
        ScopedRegKey run;
        for (int attempt = 0;; ++attempt) {
            DWORD disposition = 0;
            status = RegCreateKeyExA(runs.Get(), folderKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE | kView, nullptr, run.Out(), &disposition);
            if (status != ERROR_SUCCESS) return static_cast<SystemError>(status);
            if (disposition == REG_CREATED_NEW_KEY) break;
            RunRecord theirs;
            if (attempt > 0 || !ReadRun(run.Get(), theirs) || !RunEnded(theirs) ||
                !ClaimEndedRun(runs.Get(), folderKey, theirs))
                return kAnotherUpdateRuns;
            status = RegDeleteKeyExA(runs.Get(), folderKey.c_str(), kView, 0);
            if (status != ERROR_SUCCESS) return static_cast<SystemError>(status);
        }
        status = RegSetValueExA(run.Get(), nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&ours), sizeof ours);
        if (status == ERROR_SUCCESS) status = RegFlushKey(run.Get());
        ScopedRegKey journals;
        if (status == ERROR_SUCCESS)
            status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kJournalsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE | kView, nullptr, journals.Out(), nullptr);
        if (status != ERROR_SUCCESS) {
            RegDeleteKeyExA(runs.Get(), folderKey.c_str(), kView, 0);
            return static_cast<SystemError>(status);
        }
        slot = std::make_unique<RegistrySlot>(std::move(runs), std::move(run), std::move(journals), folderKey, ours);
        return win32::kNoError;
    }

    AnsiString NewToken() override {
        ULONG random = 0;
        if (!RtlGenRandom(&random, sizeof random)) random = GetTickCount() ^ (GetCurrentProcessId() << 16);
        return EightHexDigits(random);
    }
};

}  // namespace

JournalStore& SystemJournals() {
    static RegistryJournals journals;
    return journals;
}

}  // namespace setup::engine
