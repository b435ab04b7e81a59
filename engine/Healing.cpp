#include "engine/Healing.h"

#include <algorithm>
#include <memory>

namespace setup::engine {
namespace {

// What a name holds now: nothing, a file with its identity, or something never ours (a folder, a
// link, a junction), opened for the checks and the one step that may follow.
struct Look {
    std::unique_ptr<ExistingFile> file;
    FileIdentity identity;
    bool present = false;
    bool plainFile = false;

    // The file recorded, by number and size: a file system may give a deleted file's number to
    // the next new one.
    bool Holds(const std::optional<FileIdentity>& id) const { return Same(id) && identity.size == id->size; }
    bool Same(const std::optional<FileIdentity>& id) const { return plainFile && id && identity.SameFile(*id); }
};

Look LookAt(FileSystem& files, const AnsiString& path) {
    Look look;
    SystemError error = Retried(files, [&] { return files.OpenExisting(path, look.file); });
    if (error == win32::kNoError) error = look.file->Identify(look.identity);
    if (error == win32::kFileNotFound || error == win32::kPathNotFound) return look;
    look.present = true;
    if (error == kTargetRefused) {
        look.file.reset();
        return look;
    }
    if (error != win32::kNoError) throw EFCreateError(path, error);
    look.plainFile = true;
    return look;
}

// Where one target stands.
enum class Standing {
    New,  // holds its staged file
    Old,  // holds its old file (or nothing, as before), or was never touched
    Restorable,  // empty, its old file under the backup name
    Foreign,  // holds a file the run did not put there, or lost its old one to someone else
};

struct Judged {
    Standing standing;
    Look target;
};

Judged Judge(FileSystem& files, const AnsiString& folder, const JournalTarget& t) {
    Judged j{Standing::Old, LookAt(files, folder + t.name)};
    const Look& now = j.target;
    if (!t.step) {
        j.standing = Standing::Old;  // no name was changed
    } else if (now.Holds(t.step->temporary) && now.identity.size == t.stagedSize) {
        j.standing = Standing::New;
    } else if (!t.step->old) {
        j.standing = now.present ? Standing::Foreign : Standing::Old;
    } else if (now.Holds(t.step->old)) {
        j.standing = Standing::Old;
    } else if (!now.present && t.backup && LookAt(files, folder + t.backup->name).Holds(t.step->old)) {
        j.standing = Standing::Restorable;
    } else {
        j.standing = Standing::Foreign;
    }
    return j;
}

void Check(SystemError error, const AnsiString& path) {
    if (error != win32::kNoError) throw EFCreateError(path, error);
}

// Gives the target its old file back: the new one deleted through its own handle, then the old
// one renamed back through its own. Cut off between the two, the target is Restorable next time.
void RollBack(FileSystem& files, const AnsiString& folder, const JournalTarget& t, Judged& j) {
    const bool isNew = j.standing == Standing::New;
    const bool oldGoesBack = j.standing == Standing::Restorable || (isNew && t.step->old);
    if (!isNew && !oldGoesBack) return;
    const AnsiString path = folder + t.name;
    Look backup;
    if (oldGoesBack) {
        backup = LookAt(files, folder + t.backup->name);
        // Without its old file the target cannot go back; the new one at least is whole.
        if (!backup.Holds(t.step->old)) return;
    }
    if (isNew) {
        Check(Retried(files, [&] { return j.target.file->Delete(); }), path);
        j.target.file.reset();
    }
    if (oldGoesBack) Check(Retried(files, [&] { return backup.file->RenameTo(path); }), path);
}

// Removes the file of the run's at name when it is the one recorded (a file being written has any
// size), or, never recorded as made, an empty file, as the creation leaves it; adds it to
// leftovers when it will not go.
void RemoveOwn(FileSystem& files, const AnsiString& folder, OwnRole role, const AnsiString& name,
               const std::vector<FileIdentity>& ours, bool emptyIsOurs, std::vector<JournalLeftover>& leftovers,
               bool anySize = false) {
    Look look = LookAt(files, folder + name);
    if (!look.plainFile) return;
    const bool recorded = std::any_of(ours.begin(), ours.end(),
                                      [&](const FileIdentity& id) { return anySize ? look.Same(id) : look.Holds(id); });
    if (!recorded && !(emptyIsOurs && look.identity.size == 0)) return;
    if (Retried(files, [&] { return look.file->Delete(); }) != win32::kNoError)
        leftovers.push_back({role, name, look.identity});
}

}  // namespace

std::vector<JournalLeftover> Heal(JournalSlot& slot, FileSystem& files, const AnsiString& gameFolder,
                                  std::span<const AnsiString> targets) {
    std::string bytes;
    if (const SystemError error = slot.Read(bytes); error != win32::kNoError) throw EJournalError(error);
    JournalState state;
    if (ReadJournal(bytes, gameFolder, targets, state) != JournalReading::Sound) return {};

    std::vector<Judged> judged;
    for (const auto& t : state.targets) judged.push_back(Judge(files, gameFolder, t));
    const bool complete =
        std::any_of(judged.begin(), judged.end(), [](const Judged& j) { return j.standing == Standing::New; }) &&
        std::all_of(judged.begin(), judged.end(),
                    [](const Judged& j) { return j.standing == Standing::New || j.standing == Standing::Foreign; });
    if (!complete)
        for (std::size_t i = 0; i < judged.size(); ++i) RollBack(files, gameFolder, state.targets[i], judged[i]);
    judged.clear();  // every handle closed before the removals

    std::vector<JournalLeftover> leftovers;
    for (const auto& t : state.targets) {
        if (t.temporary) {
            std::vector<FileIdentity> ours;
            if (t.temporary->made) {
                ours.push_back(*t.temporary->made);
                if (t.stagedSize) ours.back().size = *t.stagedSize;
            }
            RemoveOwn(files, gameFolder, OwnRole::Temporary, t.temporary->name, ours, !t.temporary->made, leftovers,
                      !t.stagedSize);
        }
        if (t.backup) {
            // The placeholder; with the new set standing, also the old file it came to hold. In a
            // roll-back an old file still there could not go back: its target holds the player's
            // file, and it is the player's now.
            std::vector<FileIdentity> ours;
            if (t.backup->made) ours.push_back(*t.backup->made);
            if (complete && t.step && t.step->old) ours.push_back(*t.step->old);
            RemoveOwn(files, gameFolder, OwnRole::Backup, t.backup->name, ours, !t.backup->made, leftovers);
        }
    }
    for (const auto& leftover : state.leftovers)
        RemoveOwn(files, gameFolder, leftover.role, leftover.name, {leftover.identity}, false, leftovers);

    // What the healing renamed and deleted is on the disk before the journal that describes the
    // folder goes: the journal lives on another volume, whose flush commits nothing here.
    if (const SystemError error = files.FlushFolder(gameFolder); error != win32::kNoError) throw EWriteError(error);

    const std::string rest =
        leftovers.empty() ? "" : journal_record::Begin(gameFolder, state.token, targets, leftovers);
    if (const SystemError error = slot.Rewrite(rest); error != win32::kNoError) throw EJournalError(error);
    return leftovers;
}

}  // namespace setup::engine
