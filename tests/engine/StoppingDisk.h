// The real disk and the real journals, cut off at a chosen moment as a crash, a kill or a power
// cut would cut off the program: every call that changes the disk (a file made, written, renamed,
// replaced, copied or removed, a journal record written) is counted, and before the one numbered
// stopAt (from 1) the chosen stop happens. ReplaceFile counts as the two renames it is made of; a
// stop between them leaves the old file under the backup name and the new one under its own.
//
// Natively the stop freezes the disk: from then on no call takes effect, and each fails, so the
// program runs on into its error paths without changing anything, as if it had died there. Under
// Wine a test may instead end the process at that moment (onStop).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/FileSaver.h"
#include "engine/JournalStore.h"

namespace setup::engine::test {

class StoppingDisk final : public FileSystem, private JournalStore {
public:
    // stopAt 0: never stops (counts only).
    explicit StoppingDisk(int stopAt = 0, std::function<void()> onStop = nullptr)
        : stopAt_(stopAt), onStop_(std::move(onStop)) {}

    int Changes() const { return changes_; }
    bool Stopped() const { return stopped_; }

    SystemError CheckReplaceable(const AnsiString& path) override {
        return stopped_ ? kDead : disk_.CheckReplaceable(path);
    }
    bool Exists(const AnsiString& path) override { return !stopped_ && disk_.Exists(path); }
    SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        if (!Change()) return kDead;
        const SystemError error = disk_.CreateNew(path, file);
        if (error == win32::kNoError) file = std::make_unique<File>(std::move(file), *this);
        return error;
    }
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        if (!Change()) return kDead;
        if (!Change()) {
            // Cut off between its two renames: the old file moved to the backup name only.
            stopped_ = false;
            disk_.Move(target, backup, true);
            stopped_ = true;
            return kDead;
        }
        return disk_.Replace(target, replacement, backup);
    }
    SystemError Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        return Change() ? disk_.Move(from, to, replaceExisting) : kDead;
    }
    SystemError Copy(const AnsiString& from, const AnsiString& to) override {
        return Change() ? disk_.Copy(from, to) : kDead;
    }
    SystemError Remove(const AnsiString& path) override { return Change() ? disk_.Remove(path) : kDead; }
    SystemError FreeSpace(const AnsiString& folder, std::uint64_t& bytes, AnsiString& root) override {
        return stopped_ ? kDead : disk_.FreeSpace(folder, bytes, root);
    }
    SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) override {
        if (stopped_) return kDead;
        const SystemError error = disk_.OpenExisting(path, file);
        if (error == win32::kNoError) file = std::make_unique<Existing>(std::move(file), *this);
        return error;
    }
    SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) override {
        return stopped_ ? kDead : disk_.OpenReadBack(path, reader);
    }
    SystemError FlushFolder(const AnsiString& folder) override { return stopped_ ? kDead : disk_.FlushFolder(folder); }
    JournalStore& Journals() override { return *this; }
    void Pause(unsigned) override {}

private:
    // What every call answers once the program is gone.
    static constexpr SystemError kDead = win32::kGenFailure;

    // Counts a change; false, with the disk frozen from now on, when this is the one to stop at.
    bool Change() {
        if (stopped_) return false;
        if (++changes_ == stopAt_) {
            if (onStop_) onStop_();
            stopped_ = true;
            return false;
        }
        return true;
    }

    SystemError Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) override {
        if (stopped_) return kDead;
        const SystemError error = disk_.Journals().Hold(gameFolder, slot);
        if (error == win32::kNoError) slot = std::make_unique<Slot>(std::move(slot), *this);
        return error;
    }
    AnsiString NewToken() override { return disk_.Journals().NewToken(); }

    class Slot final : public JournalSlot {
    public:
        Slot(std::unique_ptr<JournalSlot> slot, StoppingDisk& disk) : slot_(std::move(slot)), disk_(disk) {}
        SystemError Read(std::string& bytes) override { return disk_.stopped_ ? kDead : slot_->Read(bytes); }
        SystemError Append(const std::string& bytes) override { return disk_.Change() ? slot_->Append(bytes) : kDead; }
        SystemError Rewrite(const std::string& bytes) override {
            return disk_.Change() ? slot_->Rewrite(bytes) : kDead;
        }

    private:
        std::unique_ptr<JournalSlot> slot_;
        StoppingDisk& disk_;
    };

    class File final : public NewFile {
    public:
        File(std::unique_ptr<NewFile> file, StoppingDisk& disk) : file_(std::move(file)), disk_(disk) {}
        SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
            return disk_.Change() ? file_->Write(bytes, count) : kDead;
        }
        SystemError Flush() override { return disk_.stopped_ ? kDead : file_->Flush(); }
        SystemError Close() override { return file_->Close(); }  // the system closes it either way
        SystemError Identify(FileIdentity& identity) override {
            return disk_.stopped_ ? kDead : file_->Identify(identity);
        }

    private:
        std::unique_ptr<NewFile> file_;
        StoppingDisk& disk_;
    };

    class Existing final : public ExistingFile {
    public:
        Existing(std::unique_ptr<ExistingFile> file, StoppingDisk& disk) : file_(std::move(file)), disk_(disk) {}
        SystemError Identify(FileIdentity& identity) override {
            return disk_.stopped_ ? kDead : file_->Identify(identity);
        }
        SystemError RenameTo(const AnsiString& path) override { return disk_.Change() ? file_->RenameTo(path) : kDead; }
        SystemError Delete() override { return disk_.Change() ? file_->Delete() : kDead; }

    private:
        std::unique_ptr<ExistingFile> file_;
        StoppingDisk& disk_;
    };

    FileSystem& disk_ = DiskFileSystem();
    int stopAt_;
    std::function<void()> onStop_;
    int changes_ = 0;
    bool stopped_ = false;
};

}  // namespace setup::engine::test
