#include "engine/FileSaver.h"

#include <algorithm>
#include <string>

#include "base/Path.h"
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

StagedFile::StagedFile(FileSystem& files, AnsiString target, RunJournal& journal, std::size_t index)
    : files_(files), target_(std::move(target)), journal_(journal), index_(index) {}

StagedFile::~StagedFile() {
    switch (state_) {
    case State::Reserved:
        files_.Remove(backup_);
        [[fallthrough]];
    case State::Staged:
        files_.Remove(temporary_);
        break;
    default:  // nothing of the program's, or an old file that must stay
        break;
    }
}

std::unique_ptr<NewFile> StagedFile::CreateUnique(bool backup, AnsiString& name, FileIdentity& identity) {
    std::unique_ptr<NewFile> file;
    const OwnRole role = backup ? OwnRole::Backup : OwnRole::Temporary;
    for (unsigned number = 1; number <= kMaxCandidates; ++number) {
        const AnsiString candidate = CandidateName(target_, journal_.Token(), number, backup);
        // Announced first: a crash right after the creation leaves an empty file of this name,
        // which the next run may then take for its own.
        journal_.Creating(index_, role, FolderName(candidate));
        const SystemError error = Retried([&] { return files_.CreateNew(candidate, file); });
        if (error == win32::kNoError) {
            name = candidate;
            if (const SystemError e = file->Identify(identity); e != win32::kNoError) throw EFCreateError(target_, e);
            journal_.Made(index_, role, identity);
            return file;
        }
        // Someone's file, or one of an earlier run: leave it alone and take the next name.
        if (error != win32::kFileExists && error != win32::kAlreadyExists) throw EFCreateError(target_, error);
    }
    throw EFCreateError(target_, win32::kFileExists);
}

void StagedFile::CheckTarget() {
    // A read-only, hidden or busy target would only be noticed at the replacement, after both
    // files were staged; refuse it before anything is written, as creating the file over it would.
    // A refusal of the program's own rule is final at once, and the player reads access denied.
    const SystemError error = Retried([&] { return files_.CheckReplaceable(target_); });
    if (error == kTargetRefused) throw EFCreateError(target_, win32::kAccessDenied);
    if (error != win32::kNoError) throw EFCreateError(target_, error);
    hadTarget_ = files_.Exists(target_);
    state_ = State::Checked;
}

void StagedFile::Stage(const std::uint8_t* bytes, std::size_t size) {
    if (state_ == State::Unchecked) CheckTarget();
    auto file = CreateUnique(false, temporary_, temporaryId_);  // folder missing or not writable: nothing made
    state_ = State::Staged;

    SystemError written = file->Write(bytes, size);
    if (written == win32::kNoError) written = file->Flush();
    const SystemError closed = file->Close();
    if (written != win32::kNoError) throw EWriteError(written);
    if (closed != win32::kNoError) throw EWriteError(closed);
    temporaryId_.size = size;
    crc32_ = Crc32(bytes, size);
    journal_.Staged(index_, size, crc32_);
}

void StagedFile::ReadBack() {
    std::unique_ptr<FileReader> reader;
    if (const SystemError error = files_.OpenReadBack(temporary_, reader); error != win32::kNoError)
        throw EWriteError(error);
    FileIdentity found;
    if (const SystemError error = reader->Identify(found); error != win32::kNoError) throw EWriteError(error);
    // Another file under the temporary's name is as wrong as other bytes in it.
    if (!found.SameFile(temporaryId_) || found.size != temporaryId_.size) throw EWriteError::NotKept(target_);
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    for (;;) {
        const std::uint8_t* bytes = nullptr;
        std::size_t count = 0;
        if (const SystemError error = reader->Read(bytes, count); error != win32::kNoError) throw EWriteError(error);
        if (count == 0) break;
        size += count;
        crc = Crc32(bytes, count, crc);
    }
    if (size != temporaryId_.size || crc != crc32_) throw EWriteError::NotKept(target_);
}

void StagedFile::Commit() {
    if (hadTarget_ && ReplaceOldFile()) return;
    // No old file, or none any more: take the free name, but never replace a file that appeared
    // meanwhile.
    journal_.MovingIn(index_, temporaryId_);
    const SystemError error = Retried([&] { return files_.Move(temporary_, target_, false); });
    if (error != win32::kNoError) throw EFCreateError(target_, error);
    state_ = State::Created;
}

SystemError StagedFile::OldTargetIdentity(FileIdentity& identity) {
    std::unique_ptr<ExistingFile> old;
    SystemError error = Retried([&] { return files_.OpenExisting(target_, old); });
    if (error == win32::kNoError) error = old->Identify(identity);
    return error;
}

bool StagedFile::ReplaceOldFile() {
    // Reserve the backup's name; the replacement then moves the old file over our placeholder.
    auto placeholder = CreateUnique(true, backup_, backupId_);
    state_ = State::Reserved;
    if (const SystemError error = placeholder->Close(); error != win32::kNoError) throw EFCreateError(target_, error);
    placeholder.reset();

    // The old file as it is now, for the journal: the next run tells it from the new one by this.
    FileIdentity old;
    SystemError error = OldTargetIdentity(old);
    if (error == win32::kNoError) {
        journal_.Replacing(index_, old, temporaryId_, backupId_);
        error = Retried([&] { return files_.Replace(target_, temporary_, backup_); });
    }
    if (error == win32::kNoError) {
        state_ = State::Replaced;
        return true;
    }
    if (error == win32::kUnableToMoveReplacement2) {
        // The old file went to the backup name but the new one could not follow it: put the old
        // one back, which frees the backup's name. Should that fail too, it stays under the backup
        // name, never removed.
        if (Retried([&] { return files_.Move(backup_, target_, false); }) == win32::kNoError) {
            state_ = State::Staged;
        } else {
            files_.Remove(temporary_);
            state_ = State::BackupLeft;
        }
        throw EFCreateError(target_, error);
    }
    const bool targetGone = !files_.Exists(target_);
    if (targetGone && error != win32::kFileNotFound && error != win32::kPathNotFound) {
        // The system said nothing of the target being missing, yet it is: should it have left the
        // old file under the backup name after all, it stays.
        files_.Remove(temporary_);
        state_ = State::BackupLeft;
        throw EFCreateError(target_, error);
    }
    // Nothing was moved: the backup is still our empty placeholder.
    files_.Remove(backup_);
    state_ = State::Staged;
    // The old file vanished since the check (another program took it away): the new one goes
    // under the free name, as the next run would put it. Should the game folder itself be gone,
    // that move says so.
    if (targetGone) return false;
    throw EFCreateError(target_, error);
}

void StagedFile::RollBack() {
    if (state_ == State::Created) {
        Retried([&] { return files_.Remove(target_); });
        state_ = State::RolledBack;
        return;
    }
    if (state_ != State::Replaced) return;  // not committed: the target was never touched
    // The old file itself goes back, with its own attributes and security. Should the rename be
    // refused, its bytes are copied back instead; the backup is removed only once the target holds
    // them again. When nothing worked, the old content lives on under the backup's name.
    if (Retried([&] { return files_.Move(backup_, target_, true); }) == win32::kNoError) {
        state_ = State::RolledBack;
    } else if (Retried([&] { return files_.Copy(backup_, target_); }) == win32::kNoError) {
        files_.Remove(backup_);
        state_ = State::RolledBack;
    } else {
        state_ = State::BackupLeft;
    }
}

void StagedFile::Finish() {
    if (state_ == State::Replaced) files_.Remove(backup_);
    if (state_ == State::Replaced || state_ == State::Created) state_ = State::Finished;
}

void CommitAll(std::vector<std::unique_ptr<StagedFile>>& staged) {
    std::size_t committed = 0;
    try {
        for (; committed < staged.size(); ++committed) staged[committed]->Commit();
    } catch (...) {
        while (committed > 0) staged[--committed]->RollBack();
        throw;
    }
    for (auto& file : staged) file->Finish();
}

}  // namespace setup::engine
