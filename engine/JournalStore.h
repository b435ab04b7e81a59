// Where the journal of an update lives while the update runs.
//
// The journal says which files of the game folder a run made and what it was about to do, so that
// the next run can put a folder that a crash or a power failure left half-way back into a whole
// state. The healing renames and deletes files on the strength of it, with administrator rights,
// so it must live where no user can write it or prepare its place in advance: never in the game
// folder, which any user may be able to write. On Windows it is a value under HKEY_LOCAL_MACHINE
// (JournalStore_win.cpp); natively a folder the tests choose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/HexDigits.h"
#include "base/SystemError.h"
#include "base/TextCodec.h"

namespace setup::engine {

// The journal of one game folder, held by this run alone for as long as this object lives.
class JournalSlot {
public:
    virtual ~JournalSlot() = default;
    // The journal's bytes as the store kept them; empty when there is none.
    virtual SystemError Read(std::string& bytes) = 0;
    // Adds bytes at the journal's end and returns only once they are on the disk.
    virtual SystemError Append(const std::string& bytes) = 0;
    // Makes bytes (not empty) the journal's whole content at once, on the disk before it returns.
    virtual SystemError Rewrite(const std::string& bytes) = 0;
    // Removes the journal, on the disk before it returns: its folder is whole and nothing of its
    // run is left.
    virtual SystemError Remove() = 0;
};

// Hold's answer while another SETUP that is still running holds the same folder. Not a Win32
// error: bit 29 marks the application's own codes (as kTargetRefused does), and the low bits are
// the system's nearest, a sharing violation.
inline constexpr SystemError kAnotherUpdateRuns = 0x20000000u | win32::kSharingViolation;

class JournalStore {
public:
    virtual ~JournalStore() = default;
    // Takes the journal of one game folder. folderKey is the folder's identity as the engine
    // gives it (ASCII letters, digits, '.', '-'; for instance "1A2B3C4D.00000000000A1B2C"), used
    // as the journal's name; this store gives it no other meaning. kAnotherUpdateRuns while
    // another running SETUP holds the same key; the store's own error when its place cannot be
    // used, or when the key has other characters.
    virtual SystemError Hold(const AnsiString& folderKey, std::unique_ptr<JournalSlot>& slot) = 0;
    // Eight hexadecimal digits that name this run's files: "mg_gra3.mbl.<token>.tmp".
    virtual AnsiString NewToken() = 0;
};

// Whether key is made only of the characters a folder key may hold, so that a store can name a
// registry key or a file by it as it is.
inline bool IsFolderKey(const AnsiString& key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letterOrDigit && c != '.' && c != '-') return false;
    }
    return true;
}

// The store of the real disk.
JournalStore& SystemJournals();

}  // namespace setup::engine
