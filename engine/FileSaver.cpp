#include "engine/FileSaver.h"

#include <string>

#include "engine/StreamErrors.h"

namespace setup::engine {
namespace {

// Plenty for a folder where a few earlier runs were cut off by a power failure; past that the
// folder is not one the program should be writing to.
constexpr unsigned kMaxCandidates = 100;

AnsiString CandidateName(const AnsiString& target, unsigned number, bool backup) {
    return target + "." + std::to_string(number) + (backup ? ".bak" : ".tmp");
}

}  // namespace

StagedFile::StagedFile(FileSystem& files, AnsiString target) : files_(files), target_(std::move(target)) {}

StagedFile::~StagedFile() {
    if (!temporary_.empty()) files_.Remove(temporary_);
    if (!backup_.empty() && !committed_) files_.Remove(backup_);
}

std::unique_ptr<NewFile> StagedFile::CreateUnique(bool backup, AnsiString& name) {
    std::unique_ptr<NewFile> file;
    for (unsigned number = 1; number <= kMaxCandidates; ++number) {
        const AnsiString candidate = CandidateName(target_, number, backup);
        switch (files_.CreateNew(candidate, file)) {
        case FileSystem::Created::Ok:
            name = candidate;
            return file;
        case FileSystem::Created::NameTaken:
            continue;  // someone's file, or one of an earlier run: leave it alone
        case FileSystem::Created::Failed:
            return nullptr;
        }
    }
    return nullptr;
}

void StagedFile::Stage(const std::uint8_t* bytes, std::size_t size) {
    // A read-only, hidden or busy target would only be noticed at the replacement; refuse it
    // before anything is written, as creating the file over it would.
    if (!files_.MayReplace(target_)) throw EFCreateError(target_);
    hadTarget_ = files_.Exists(target_);

    auto file = CreateUnique(false, temporary_);
    if (!file) throw EFCreateError(target_);  // folder missing or not writable: nothing was made

    const bool written = file->Write(bytes, size) == size && file->Flush();
    const bool closed = file->Close();
    if (!written || !closed) throw EWriteError();
}

void StagedFile::Commit() {
    if (hadTarget_) {
        // Reserve the backup's name; the replacement then moves the old file over our placeholder.
        auto placeholder = CreateUnique(true, backup_);
        if (!placeholder || !placeholder->Close()) throw EFCreateError(target_);
        placeholder.reset();
        if (!files_.Replace(target_, temporary_, backup_)) {
            // Should the system leave the old file under the backup name after all, it stays.
            if (!files_.Exists(target_)) backup_.clear();
            throw EFCreateError(target_);
        }
    } else {
        // No old file: take the free name, but never replace a file that appeared meanwhile.
        if (!files_.Move(temporary_, target_, false)) throw EFCreateError(target_);
    }
    temporary_.clear();
    committed_ = true;
}

void StagedFile::RollBack() {
    if (!committed_) return;
    committed_ = false;
    if (!hadTarget_) {
        files_.Remove(target_);
        return;
    }
    // The old file itself goes back, with its own attributes and security. Should the rename be
    // refused, its bytes are copied back instead; the backup is removed only once the target holds
    // them again. Either way it is no longer ours to remove: when nothing worked, the old content
    // lives on under its name.
    if (!files_.Move(backup_, target_, true) && files_.Copy(backup_, target_)) files_.Remove(backup_);
    backup_.clear();
}

void StagedFile::Finish() {
    if (committed_ && !backup_.empty()) files_.Remove(backup_);
    backup_.clear();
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

void SaveFile(const AnsiString& path, const std::uint8_t* bytes, std::size_t size, FileSystem& files) {
    std::vector<std::unique_ptr<StagedFile>> staged;
    staged.push_back(std::make_unique<StagedFile>(files, path));
    staged.back()->Stage(bytes, size);
    CommitAll(staged);
}

}  // namespace setup::engine
