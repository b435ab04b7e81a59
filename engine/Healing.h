// The healing: the one undo of an update. It settles the game folder after every run of this
// program, failed or complete, and after a run cut off by a crash, a kill or a power failure, on
// the word of the run's journal (engine/Journal.h) and of the disk. Its rules, numbered once
// here, are the ones the journal's reader, the saver, the healing, the tests and
// docs/update-journal.md refer to.
//
// The records (which may follow which; the reader refuses anything else):
//   R1  Begin is the first record and only the first: the mark and version, the folder's key,
//       the run's token, the targets (names of the update set).
//   R2  Creating names a target, a role and a name of the run's own: the target's name, ".", the
//       token, "-N" on a later try, then ".tmp" (the staged file) or ".bak" (the placeholder that
//       reserves the backup's name). A role is named again only while its file was not Made.
//   R3  Made follows the Creating of its target and role: the file's identity.
//   R4  Staged follows the staged file's Made: its size and CRC-32, written and flushed.
//   R5  Step follows Staged, and with an old file the placeholder's Made: it announces the
//       replacement (the old file's identity, and its CRC-32 where renames renumber files) or
//       the move into a free name.
//   R6  Leftover names a file of an earlier run, under that run's token, that would not go.
//   R7  A record cut short at the end is a torn write: the journal ends before it. Any other
//       fault refuses the whole journal, and nothing is done on its word.
//
// A file is "the one recorded" when its name holds the same file: same volume and number, and
// same size (a file system may give a deleted file's number to the next new one); where renames
// give files new numbers (FAT32, exFAT), a file the run renamed is known by size and content.
//
// The judgement of each target, from what its name holds now, never from the last record alone
// (a power failure may keep a later rename and lose an earlier one):
//   J1  No Step: old.
//   J2  The staged file: new.
//   J3  A Step into a free name and the name not the staged file: old when empty, else not the
//       run's.
//   J4  The old file: old.
//   J5  Empty, and the old file under the backup's name: restorable.
//   J6  Anything else (the player's file, a link, a junction, a folder): not the run's.
//   J7  A name that cannot be looked at (held without delete sharing, refused): the set cannot
//       be judged; the update stops with the journal kept.
//
// The set:
//   S1  When every target is new or not the run's, and at least one is new, the new set stands.
//   S2  Otherwise the old set comes back: a new target is deleted and its old file renamed back,
//       a restorable one renamed back; an old target and one that is not the run's are left
//       alone. A step refused leaves its target for the next run, the other targets still go
//       back, and the update then stops with the journal kept; an old file stays under its backup
//       name, never removed.
//
// The cleaning:
//   C1  Each file of the run's is removed when its name holds the one recorded: the staged files
//       (by number alone while their writing was cut off), the placeholders, and, the new set
//       standing, the old files under the backup names; a file announced (R2) but never Made
//       only while it is empty. In a roll-back an old file whose target holds the player's file
//       stays: it is the player's now.
//   C2  A file that will not go (its open, identity or deletion refused) becomes a Leftover of
//       the journal the caller writes next; a name the system cannot have holds nothing.
//   C3  The folder is flushed, then the journal is removed, or rewritten as Begin and Leftover
//       records; a flush that fails stops the healing with the journal kept.
//   C4  Nothing is copied into a name, no link or junction is followed, and every file is renamed
//       or deleted through the handle that was checked. The journal is written only at the end,
//       so a healing cut off itself is simply done again.
#pragma once

#include <span>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Journal.h"
#include "engine/JournalStore.h"

namespace setup::engine {

// Heals the folder after the run whose journal the slot holds, if any; targets are the file names
// of the update set. Returns the files of the run that are left only because they would not go
// (C2): the journal then still names them, and the caller's next journal must too. A journal that
// fails its checks (R7) is left as it is and nothing is done. Throws EFCreateError(target, why),
// with the journal kept, when a target cannot be judged (J7) or the set cannot be made whole (S2);
// EWriteError when the folder cannot be flushed (C3); EJournalError when the journal cannot be
// read, rewritten or removed.
std::vector<JournalLeftover> Heal(JournalSlot& slot, Folder& folder, FileSystem& files,
                                  std::span<const AnsiString> targets);

}  // namespace setup::engine
