#include "engine/Healing.h"

#include <algorithm>
#include <memory>

#include "engine/FileSaver.h"

namespace setup::engine {
namespace {

// A file as the journal recorded it: its identity, and, for a file the run renamed where renames
// do not keep numbers, the CRC-32 of its content, which then tells it instead of its number.
struct Recorded {
    FileIdentity identity;
    std::optional<std::uint32_t> crc;
};

// What a name holds now: nothing, a file with its identity, something never ours (a folder, a
// link, a junction), or what cannot be looked at (held open without delete sharing, refused);
// opened for the checks and the one step that may follow.
struct Look {
    enum class Is { Nothing, File, NotOurs, Unknown } is = Is::Nothing;
    std::unique_ptr<ExistingFile> file;
    FileIdentity identity;
    SystemError error = win32::kNoError;  // why it cannot be looked at

    bool Present() const { return is != Is::Nothing; }
    // The file recorded: by number and size, or by size and content.
    bool Holds(const std::optional<Recorded>& r) const {
        if (is != Is::File || !r) return false;
        if (!r->crc) return identity.Holds(r->identity);
        std::uint32_t crc = 0;
        return identity.size == r->identity.size && file->Checksum(crc) == win32::kNoError && crc == *r->crc;
    }
    // The file recorded, whatever its size now (one whose writing was cut off).
    bool Same(const Recorded& r) const { return is == Is::File && identity.SameFile(r.identity); }
};

// A name the system cannot have (a folder so long that the run's names could not exist) holds
// nothing, as a name that is not there.
bool NothingThere(SystemError error) {
    return IsAbsent(error) || error == win32::kInvalidName || error == win32::kFilenameExcedRange;
}

Look LookAt(Folder& folder, FileSystem& files, const AnsiString& name) {
    Look look;
    SystemError error = Retried(files, [&] { return folder.OpenExisting(name, look.file); });
    if (error == win32::kNoError) error = look.file->Identify(look.identity);
    if (error == win32::kNoError) {
        look.is = Look::Is::File;
    } else {
        look.file.reset();
        look.is = NothingThere(error)       ? Look::Is::Nothing
                  : error == kTargetRefused ? Look::Is::NotOurs
                                            : Look::Is::Unknown;
        look.error = error;
    }
    return look;
}

// Where one target stands.
enum class Standing {
    New,  // holds its staged file
    Old,  // holds its old file (or nothing, as before), or was never touched
    Restorable,  // empty, its old file under the backup name
    NotTheRuns,  // holds a file the run did not put there, or lost its old one to someone else
};

struct Judged {
    Standing standing = Standing::Old;
    Look target;
};

// The staged file as it was recorded: its number when made, its size and content once written.
// Renamed into the target, it is known by its content where renames do not keep numbers.
std::optional<Recorded> StagedContent(const Folder& folder, const JournalTarget& t) {
    if (!t.temporary || !t.temporary->made || !t.stagedSize) return std::nullopt;
    Recorded r{*t.temporary->made, std::nullopt};
    r.identity.size = *t.stagedSize;
    if (!folder.RenamesKeepNumbers()) r.crc = t.stagedCrc;
    return r;
}

// The old file, once a replacement was announced: renamed to the backup's name by it.
std::optional<Recorded> OldFile(const JournalTarget& t) {
    if (!t.step || !t.step->old) return std::nullopt;
    return Recorded{*t.step->old, t.step->oldCrc};
}

Judged Judge(Folder& folder, FileSystem& files, const JournalTarget& t) {
    Judged j;
    if (!t.step) return j;  // J1: no name was changed
    j.target = LookAt(folder, files, t.name);
    const Look& now = j.target;
    // J7: held open without sharing, or refused: what the name holds cannot be told, so neither
    // can whether the set stands.
    if (now.is == Look::Is::Unknown) throw EFCreateError(folder.PathOf(t.name), now.error);
    if (now.Holds(StagedContent(folder, t))) {
        j.standing = Standing::New;  // J2
    } else if (!t.step->old) {
        j.standing = now.Present() ? Standing::NotTheRuns : Standing::Old;  // J3
    } else if (now.Holds(OldFile(t))) {
        j.standing = Standing::Old;  // J4
    } else if (!now.Present() && t.backup) {
        // J5, J7: empty, whether its old file waits under the backup's name decides.
        const Look backup = LookAt(folder, files, t.backup->name);
        if (backup.is == Look::Is::Unknown) throw EFCreateError(folder.PathOf(t.name), backup.error);
        j.standing = backup.Holds(OldFile(t)) ? Standing::Restorable : Standing::NotTheRuns;
    } else {
        j.standing = Standing::NotTheRuns;  // J6
    }
    return j;
}

void Check(SystemError error, const AnsiString& path) {
    if (error != win32::kNoError) throw EFCreateError(path, ShownCause(error));
}

// S2: gives the target its old file back, the new one deleted through its own handle, then the old
// one renamed back through its own. Cut off between the two, the target is restorable next time.
void RollBack(Folder& folder, FileSystem& files, const JournalTarget& t, Judged& j) {
    const bool isNew = j.standing == Standing::New;
    const bool oldGoesBack = j.standing == Standing::Restorable || (isNew && t.step->old);
    if (!isNew && !oldGoesBack) return;
    const AnsiString path = folder.PathOf(t.name);
    Look backup;
    if (oldGoesBack) {
        backup = LookAt(folder, files, t.backup->name);
        // Without its old file the target cannot go back; the new one at least is whole.
        if (!backup.Holds(OldFile(t))) {
            if (backup.is == Look::Is::Unknown) throw EFCreateError(path, backup.error);
            return;
        }
    }
    if (isNew) {
        Check(Retried(files, [&] { return j.target.file->Delete(); }), path);
        j.target.file.reset();
    }
    if (oldGoesBack) Check(Retried(files, [&] { return backup.file->RenameTo(t.name); }), path);
}

// S2 for the whole set: every target that can go back goes back, also after one that cannot;
// then the first refusal is thrown.
void RollBackAll(Folder& folder, FileSystem& files, const std::vector<JournalTarget>& targets,
                 std::vector<Judged>& judged) {
    std::optional<EFCreateError> refused;
    for (std::size_t i = 0; i < judged.size(); ++i) {
        try {
            RollBack(folder, files, targets[i], judged[i]);
        } catch (const EFCreateError& e) {
            if (!refused) refused = e;
        }
    }
    if (refused) throw *refused;
}

// C1, C2: removes the file of the run's at name when it is one of those recorded (by number alone for a
// file whose writing was cut off, which has any size), or, never recorded as made, an empty file,
// as the creation leaves it. A file that will not go (held open, refused, locked) is added to
// leftovers under its recorded identity, for a later run.
void RemoveOwn(Folder& folder, FileSystem& files, OwnRole role, const AnsiString& name,
               const std::vector<Recorded>& ours, bool emptyIsOurs, std::vector<JournalLeftover>& leftovers,
               bool anySize = false) {
    Look look = LookAt(folder, files, name);
    if (look.is == Look::Is::Unknown) {
        leftovers.push_back({role, name, ours.empty() ? FileIdentity{} : ours.front().identity});
        return;
    }
    if (look.is != Look::Is::File) return;
    const bool recorded = std::any_of(ours.begin(), ours.end(),
                                      [&](const Recorded& r) { return anySize ? look.Same(r) : look.Holds(r); });
    if (!recorded && !(emptyIsOurs && look.identity.size == 0)) return;
    if (Retried(files, [&] { return look.file->Delete(); }) != win32::kNoError)
        leftovers.push_back({role, name, look.identity});
}

}  // namespace

std::vector<JournalLeftover> Heal(JournalSlot& slot, Folder& folder, FileSystem& files,
                                  std::span<const AnsiString> targets) {
    std::string bytes;
    if (const SystemError error = slot.Read(bytes); error != win32::kNoError) throw EJournalError(error);
    JournalState state;
    if (ReadJournal(bytes, folder.Key(), targets, state) != JournalReading::Sound) return {};

    std::vector<Judged> judged;
    for (const auto& t : state.targets) judged.push_back(Judge(folder, files, t));
    // S1
    const bool complete =
        std::any_of(judged.begin(), judged.end(), [](const Judged& j) { return j.standing == Standing::New; }) &&
        std::all_of(judged.begin(), judged.end(),
                    [](const Judged& j) { return j.standing == Standing::New || j.standing == Standing::NotTheRuns; });
    if (!complete) RollBackAll(folder, files, state.targets, judged);
    judged.clear();  // every handle closed before the removals

    std::vector<JournalLeftover> leftovers;
    for (const auto& t : state.targets) {
        if (t.temporary) {
            // Under its own name the staged file was never renamed: known by its number.
            std::vector<Recorded> ours;
            if (t.temporary->made) ours.push_back({*t.temporary->made, std::nullopt});
            if (t.stagedSize && !ours.empty()) ours.back().identity.size = *t.stagedSize;
            RemoveOwn(folder, files, OwnRole::Temporary, t.temporary->name, ours, !t.temporary->made, leftovers,
                      !t.stagedSize);
        }
        if (t.backup) {
            // The placeholder; with the new set standing, also the old file it came to hold. In a
            // roll-back an old file still there could not go back: its target holds the player's
            // file, and it is the player's now.
            std::vector<Recorded> ours;
            if (t.backup->made) ours.push_back({*t.backup->made, std::nullopt});
            if (complete && OldFile(t)) ours.push_back(*OldFile(t));
            RemoveOwn(folder, files, OwnRole::Backup, t.backup->name, ours, !t.backup->made, leftovers);
        }
    }
    // A leftover whose identity was never known (announced, never recorded as made) is ours only
    // while empty.
    for (const auto& leftover : state.leftovers)
        RemoveOwn(folder, files, leftover.role, leftover.name, {{leftover.identity, std::nullopt}},
                  leftover.identity == FileIdentity{}, leftovers);

    // C3: what the healing renamed and deleted is on the disk before the journal that describes
    // the folder goes: the journal lives on another volume, whose flush commits nothing here.
    if (const SystemError error = folder.Flush(); error != win32::kNoError) throw EWriteError(ShownCause(error));

    const SystemError error = leftovers.empty()
                                  ? slot.Remove()
                                  : slot.Rewrite(journal_record::Begin(folder.Key(), state.token, targets, leftovers));
    if (error != win32::kNoError) throw EJournalError(error);
    return leftovers;
}

}  // namespace setup::engine
