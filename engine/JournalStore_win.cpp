// The journals on Windows: one binary value per game folder under
// HKEY_LOCAL_MACHINE\SOFTWARE\XVK_SETUP\Journals, named by the folder.
//
// Only administrators may make or write keys under HKLM\SOFTWARE, so no user can plant a journal
// or prepare its key before SETUP runs; a folder under ProgramData, by contrast, may be made by
// any user first. Both builds use the 64-bit view, so that the 32-bit SETUP on 64-bit Windows
// finds the journal the 64-bit one left, and the other way round. A value is written whole, and
// RegFlushKey puts it on the disk before the step it announces.
//
// The registry cannot be held open without sharing, so the run holds a mutex of the game folder in
// the global namespace instead, for as long as it holds the journal: a second SETUP, in another
// user's session, then sees that the journal belongs to a run that is going and leaves it alone. The
// system lets go of the mutex when a run is cut off, and its journal is then the next run's.
#include "engine/JournalStore.h"

#include <windows.h>

#include <ntsecapi.h>

#include "engine/Crc32.h"

namespace setup::engine {
namespace {

constexpr const char* kJournalsKey = "SOFTWARE\\XVK_SETUP\\Journals";
// One mutex per game folder, named by the CRC-32 of its name folded to upper case as the system
// compares names: updates of other folders, in other sessions, go on side by side.
AnsiString HeldMutexName(const AnsiString& gameFolder) {
    const AnsiString folded = AsciiUpperCase(gameFolder);
    return "Global\\XVK_SETUP.journal." +
           EightHexDigits(Crc32(reinterpret_cast<const std::uint8_t*>(folded.data()), folded.size()));
}

class RegistrySlot final : public JournalSlot {
public:
    RegistrySlot(HANDLE held, HKEY key, AnsiString value) : held_(held), key_(key), value_(std::move(value)) {}
    ~RegistrySlot() override {
        RegCloseKey(key_);
        ReleaseMutex(held_);
        CloseHandle(held_);
    }

    SystemError Read(std::string& bytes) override {
        bytes.clear();
        DWORD type = 0, size = 0;
        LSTATUS status = RegQueryValueExA(key_, value_.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return win32::kNoError;
        if (status != ERROR_SUCCESS) return static_cast<SystemError>(status);
        bytes.resize(size);
        status = RegQueryValueExA(key_, value_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        bytes.resize(size);
        return static_cast<SystemError>(status);
    }

    SystemError Append(const std::string& bytes) override {
        std::string all;
        if (const SystemError error = Read(all); error != win32::kNoError) return error;
        return Rewrite(all + bytes);
    }

    SystemError Rewrite(const std::string& bytes) override {
        LSTATUS status;
        if (bytes.empty()) {
            status = RegDeleteValueA(key_, value_.c_str());
            if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        } else {
            status = RegSetValueExA(key_, value_.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<DWORD>(bytes.size()));
        }
        if (status == ERROR_SUCCESS) status = RegFlushKey(key_);
        return static_cast<SystemError>(status);
    }

private:
    HANDLE held_;
    HKEY key_;
    AnsiString value_;
};

class RegistryJournals final : public JournalStore {
public:
    SystemError Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) override {
        HANDLE held = CreateMutexA(nullptr, FALSE, HeldMutexName(gameFolder).c_str());
        if (!held) return GetLastError();
        const DWORD waited = WaitForSingleObject(held, 0);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(held);
            return ERROR_SHARING_VIOLATION;
        }
        HKEY key = nullptr;
        const LSTATUS status =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, kJournalsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) {
            ReleaseMutex(held);
            CloseHandle(held);
            return static_cast<SystemError>(status);
        }
        slot = std::make_unique<RegistrySlot>(held, key, gameFolder);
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
