// Puts a game folder that an update left half-way back into a whole set, on the word of that
// run's journal and of the disk: after a run cut off by a crash, a kill or a power failure, and
// after every run of this program, failed or complete, which leaves its own undoing to this.
//
// The set is judged target by target from what each name holds now, compared with the identities
// the journal recorded, never from the last record alone: a power failure may have kept a later
// rename and lost an earlier one. When every target holds its staged file (or a file the player
// put there), and one at least its staged file, the new set stands; otherwise each old file goes
// back under its name. Then every file of the run's own is removed, the folder is flushed, and the
// journal is removed, or rewritten to name what would not go. A file that is not the one recorded
// is left alone, a link or junction is never followed, and every file is renamed or deleted
// through the handle that was checked; nothing is copied. Cut off itself, the healing is simply
// done again by the next run.
#pragma once

#include <span>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Journal.h"
#include "engine/JournalStore.h"

namespace setup::engine {

// Heals the folder after the run whose journal the slot holds, if any; targets are the file names
// of the update set. Returns the files of the run that are left only because they would not go
// (held open, refused, locked): the journal then still names them, and the caller's next journal
// must too. A journal that fails its checks is left as it is and nothing is done. Throws
// EFCreateError(target, why), with the journal kept, when the set cannot be made whole or a
// target cannot be judged; EWriteError when the folder cannot be flushed; EJournalError when the
// journal cannot be read or rewritten.
std::vector<JournalLeftover> Heal(JournalSlot& slot, Folder& folder, FileSystem& files,
                                  std::span<const AnsiString> targets);

}  // namespace setup::engine
