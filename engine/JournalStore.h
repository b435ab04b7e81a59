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
    // Makes bytes the journal's whole content at once, on the disk before it returns; empty bytes
    // remove the journal.
    virtual SystemError Rewrite(const std::string& bytes) = 0;
};

class JournalStore {
public:
    virtual ~JournalStore() = default;
    // Takes the journal of gameFolder (ending in "\"). kSharingViolation while another running
    // update holds it; the store's own error when its place cannot be used.
    virtual SystemError Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) = 0;
    // Eight hexadecimal digits that name this run's files: "mg_gra3.mbl.<token>.tmp".
    virtual AnsiString NewToken() = 0;
};

// n as eight lower-case hexadecimal digits, as tokens are written (and without printf, whose
// MinGW implementation would add tens of kilobytes to the program).
inline AnsiString EightHexDigits(std::uint32_t n) {
    AnsiString digits(8, '0');
    for (int i = 7; i >= 0; --i, n >>= 4) digits[i] = "0123456789abcdef"[n & 0xF];
    return digits;
}

// The store of the real disk.
JournalStore& SystemJournals();

}  // namespace setup::engine
