// Puts a game folder that a cut-off update left half-way back into a whole set, on the word of
// that run's journal and of the disk.
//
// The set is judged target by target from what each name holds now, compared with the identities
// the journal recorded, never from the last record alone: a power failure may have kept a later
// rename and lost an earlier one. When every target holds its staged file (or a file the player
// put there) the new set stands; otherwise each old file goes back under its name. Then every
// file of the run's own is removed, then the journal. A file that is not the one recorded is left
// alone, a link or junction is never followed, and every file is renamed or deleted through the
// handle that was checked. The healing writes nothing new: cut off itself, it is simply done
// again by the next run.
#pragma once

#include <span>
#include <vector>

#include "engine/FileSaver.h"
#include "engine/Journal.h"
#include "engine/JournalStore.h"

namespace setup::engine {

// Heals gameFolder (ending in "\") after the run whose journal slot holds, if any; targets are
// the file names of the update set. Returns the files of the run that are left only because they
// could not be removed (locked): the journal then still names them, and the caller's next journal
// must too. A journal that fails its checks is left as it is and nothing is done. Throws
// EFCreateError(target, why), with the journal kept, when the set cannot be made whole, and
// EJournalError when the journal cannot be read or removed.
std::vector<JournalLeftover> Heal(JournalSlot& slot, FileSystem& files, const AnsiString& gameFolder,
                                  std::span<const AnsiString> targets);

}  // namespace setup::engine
