#include "engine/FileSaver.h"

#include <algorithm>
#include <string>

#include "engine/Crc32.h"
#include "engine/Journal.h"
#include "engine/StreamErrors.h"

namespace setup::engine {
namespace {

// Plenty for a folder where a few earlier runs were cut off by a power failure; past that the
// folder is not one the program should be writing to.
constexpr unsigned kMaxCandidates = 100;

// The first pause is short, for a scanner that lets go at once; each one doubles, and the last
// one is cut so that the step ends when the budget is spent.
constexpr unsigned kFirstPauseMilliseconds = 50;

// "mg_gra3.mbl.<token>.tmp", then "mg_gra3.mbl.<token>-2.tmp" should that name be taken.
AnsiString CandidateName(const AnsiString& target, const AnsiString& token, unsigned number, bool backup) {
    AnsiString name = target + "." + token;
    if (number > 1) name += '-' + std::to_string(number);
    name += backup ? ".bak" : ".tmp";
    return name;
}

}  // namespace

bool IsBriefLock(SystemError error) {
    return error == win32::kAccessDenied || error == win32::kSharingViolation || error == win32::kLockViolation ||
           error == win32::kUnableToRemoveReplaced;
}

SystemError RetriedStep(FileSystem& files, SystemError (*step)(void*), void* context) {
    SystemError error = step(context);
    for (unsigned waited = 0, pause = kFirstPauseMilliseconds; IsBriefLock(error) && waited < kLockWaitMilliseconds;
         pause *= 2) {
        const unsigned now = std::min(pause, kLockWaitMilliseconds - waited);
        files.Pause(now);
        waited += now;
        error = step(context);
    }
    return error;
}

StagedFile::StagedFile(Folder& folder, FileSystem& files, AnsiString name, RunJournal& journal, std::size_t index)
    : folder_(folder), files_(files), name_(std::move(name)), journal_(journal), index_(index) {}

std::unique_ptr<NewFile> StagedFile::CreateUnique(bool backup, AnsiString& name, FileIdentity& identity) {
    std::unique_ptr<NewFile> file;
    const OwnRole role = backup ? OwnRole::Backup : OwnRole::Temporary;
    for (unsigned number = 1; number <= kMaxCandidates; ++number) {
        const AnsiString candidate = CandidateName(name_, journal_.Token(), number, backup);
        // Announced first: a crash right after the creation leaves an empty file of this name,
        // which the next run may then take for its own.
        journal_.Creating(index_, role, candidate);
        const SystemError error = Retried([&] { return folder_.CreateNew(candidate, file); });
        if (error == win32::kNoError) {
            name = candidate;
            if (const SystemError e = file->Identify(identity); e != win32::kNoError) throw EFCreateError(Target(), e);
            journal_.Made(index_, role, identity);
            return file;
        }
        // Someone's file, or one of an earlier run: leave it alone and take the next name.
        if (error != win32::kFileExists && error != win32::kAlreadyExists)
            throw EFCreateError(Target(), ShownCause(error));
    }
    throw EFCreateError(Target(), win32::kFileExists);
}

void StagedFile::CheckTarget() {
    // A read-only, hidden or busy target, or a link, would only be noticed at the replacement,
    // after both files were staged; refuse it before anything is written, as creating the file
    // over it would. A refusal of the program's own rule is final at once, and the player reads
    // access denied.
    const SystemError error = Retried([&] { return folder_.CheckReplaceable(name_); });
    if (error != win32::kNoError) throw EFCreateError(Target(), ShownCause(error));
    checked_ = true;
}

void StagedFile::Stage(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc32) {
    if (!checked_) CheckTarget();
    auto file = CreateUnique(false, staged_, stagedId_);  // folder missing or not writable: nothing made

    SystemError written = file->Write(bytes, size);
    if (written == win32::kNoError) written = file->Flush();
    const SystemError closed = file->Close();
    if (written != win32::kNoError) throw EWriteError(written);
    if (closed != win32::kNoError) throw EWriteError(closed);
    stagedId_.size = size;
    crc32_ = crc32;
    journal_.Staged(index_, size, crc32_);
}

void StagedFile::ReadBack() {
    std::unique_ptr<FileReader> reader;
    if (const SystemError error = folder_.OpenReadBack(staged_, reader); error != win32::kNoError)
        throw EWriteError(ShownCause(error));
    FileIdentity found;
    if (const SystemError error = reader->Identify(found); error != win32::kNoError) throw EWriteError(error);
    // Another file under the staged file's name is as wrong as other bytes in it.
    if (!found.Holds(stagedId_)) throw EWriteError::NotKept(Target());
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    for (;;) {
        const std::uint8_t* bytes = nullptr;
        std::size_t count = 0;
        if (const SystemError error = reader->Read(stagedId_.size, bytes, count); error != win32::kNoError)
            throw EWriteError(error);
        if (count == 0) break;
        size += count;
        crc = Crc32(bytes, count, crc);
    }
    if (size != stagedId_.size || crc != crc32_) throw EWriteError::NotKept(Target());
}

void StagedFile::Commit() {
    std::unique_ptr<ExistingFile> old;
    FileIdentity oldId;
    std::optional<std::uint32_t> oldCrc;
    SystemError error = Retried([&] { return folder_.OpenExisting(name_, old); });
    if (error == win32::kNoError) error = old->Identify(oldId);
    // Where the replacement's renames give the files new numbers, the old file is known by its
    // content afterwards.
    if (error == win32::kNoError && !folder_.RenamesKeepNumbers()) error = old->Checksum(oldCrc.emplace());
    old.reset();
    if (error == win32::kNoError) {
        if (ReplaceOldFile(oldId, oldCrc)) return;
    } else if (!IsAbsent(error)) {
        throw EFCreateError(Target(), ShownCause(error));
    }
    // No old file, or none any more: take the free name, but never replace a file that appeared
    // meanwhile.
    MoveIn();
}

bool StagedFile::ReplaceOldFile(const FileIdentity& old, const std::optional<std::uint32_t>& oldCrc) {
    // Reserve the backup's name; the replacement then moves the old file over our placeholder.
    FileIdentity placeholderId;
    auto placeholder = CreateUnique(true, backup_, placeholderId);
    if (const SystemError error = placeholder->Close(); error != win32::kNoError) throw EFCreateError(Target(), error);
    placeholder.reset();

    // The old file as it is now, for the journal: the next run tells it from the new one by this.
    journal_.Step(index_, old, oldCrc);
    const SystemError error = Retried([&] { return folder_.Replace(name_, staged_, backup_); });
    if (error == win32::kNoError) return true;
    // The old file vanished since it was identified (another program took it away): the new one
    // goes under the free name, as the next run would put it. Should the game folder itself be
    // gone, that move says so. Whatever else the failure left, the healing puts right.
    std::unique_ptr<ExistingFile> now;
    if (IsAbsent(error) && IsAbsent(folder_.OpenExisting(name_, now))) return false;
    throw EFCreateError(Target(), error);
}

void StagedFile::MoveIn() {
    journal_.Step(index_, std::nullopt);
    std::unique_ptr<ExistingFile> staged;
    FileIdentity now;
    SystemError error = Retried([&] { return folder_.OpenExisting(staged_, staged); });
    if (error == win32::kNoError) error = staged->Identify(now);
    if (error == win32::kNoError && !now.Holds(stagedId_)) throw EWriteError::NotKept(Target());
    if (error == win32::kNoError) error = Retried([&] { return staged->RenameTo(name_); });
    if (error != win32::kNoError) throw EFCreateError(Target(), ShownCause(error));
}

void CommitAll(std::vector<std::unique_ptr<StagedFile>>& staged) {
    for (auto& file : staged) file->Commit();
}

}  // namespace setup::engine
