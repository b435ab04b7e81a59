// The real disk with chosen calls made to fail: the n-th call of an operation (counted from 1
// over the disk's whole life) fails with a chosen Win32 error without doing anything, or, for a
// write, writes half and stops as on a full disk. A run of failing calls is a lock that frees
// after that many tries. Another program can be made to act just before a call, as one that
// takes a file away between two steps of the saver. Pauses between tries are added up instead of slept, so that a table of
// such faults drives the failure tests of saving files quickly, and shows how long a real run
// would have waited.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileSaver.h"
#include "engine/JournalStore.h"

namespace setup::engine::test {

class FaultyDisk final : public FileSystem {
public:
    enum class Op {
        Check,
        CreateNew,
        Write,
        Flush,
        Close,
        Replace,
        MoveNew,
        MoveBack,
        Copy,
        Remove,
        ReadBack,
        Rename,
        Delete,
        FlushFolder,
        Count
    };
    struct Fault {
        Op op;
        int call;  // from 1
        SystemError error = win32::kGenFailure;  // a failure that no retry waits out
    };
    using Faults = std::vector<Fault>;

    // Calls first .. first + count - 1 of op fail with error: a lock that lets go after count tries.
    static Faults Locked(Op op, int first, int count, SystemError error = win32::kSharingViolation) {
        Faults faults;
        for (int call = first; call < first + count; ++call) faults.push_back({op, call, error});
        return faults;
    }

    explicit FaultyDisk(const Faults& faults = {}) {
        for (const Fault& f : faults) faults_[{f.op, f.call}] = f.error;
    }

    // Runs action just before call `call` of op (counted from 1 as the faults are).
    void Meanwhile(Op op, int call, std::function<void()> action) { meanwhile_[{op, call}] = std::move(action); }

    // The volume's free room as this disk reports it, in place of the real one.
    std::optional<std::uint64_t> freeBytes;
    AnsiString volume = "D:\\";

    unsigned PausedMilliseconds() const { return paused_; }
    int Calls(Op op) const { return calls_[static_cast<int>(op)]; }

    SystemError CheckReplaceable(const AnsiString& path) override {
        return Fail(Op::Check, [&] { return disk_.CheckReplaceable(path); });
    }
    bool Exists(const AnsiString& path) override { return disk_.Exists(path); }
    SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        const SystemError error = Fail(Op::CreateNew, [&] { return disk_.CreateNew(path, file); });
        if (error == win32::kNoError) file = std::make_unique<FaultyFile>(std::move(file), *this);
        return error;
    }
    // A fault of kUnableToMoveReplacement2 does what ReplaceFile then did: the old file is moved to
    // the backup name, the new one stays under its own.
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        const auto fault = Next(Op::Replace);
        if (!fault) return disk_.Replace(target, replacement, backup);
        if (*fault == win32::kUnableToMoveReplacement2) disk_.Move(target, backup, true);
        return *fault;
    }
    SystemError Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        return Fail(replaceExisting ? Op::MoveBack : Op::MoveNew,
                    [&] { return disk_.Move(from, to, replaceExisting); });
    }
    SystemError Copy(const AnsiString& from, const AnsiString& to) override {
        return Fail(Op::Copy, [&] { return disk_.Copy(from, to); });
    }
    SystemError Remove(const AnsiString& path) override {
        return Fail(Op::Remove, [&] { return disk_.Remove(path); });
    }
    SystemError FreeSpace(const AnsiString& folder, std::uint64_t& bytes, AnsiString& root) override {
        const SystemError error = disk_.FreeSpace(folder, bytes, root);
        if (error == win32::kNoError && freeBytes) {
            bytes = *freeBytes;
            root = volume;
        }
        return error;
    }
    SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) override {
        const SystemError error = disk_.OpenExisting(path, file);
        if (error == win32::kNoError) file = std::make_unique<FaultyExisting>(std::move(file), *this);
        return error;
    }
    // The disk gives back the staged file with one byte changed when changeReadBack names the
    // file's number among the reads back (from 1).
    int changeReadBack = 0;
    SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) override {
        const SystemError error = Fail(Op::ReadBack, [&] { return disk_.OpenReadBack(path, reader); });
        if (error == win32::kNoError && Calls(Op::ReadBack) == changeReadBack)
            reader = std::make_unique<ChangingReader>(std::move(reader));
        return error;
    }
    // The journal's place refused (at Hold), or its writes failing (a full drive), with this error.
    SystemError journalHoldError = win32::kNoError, journalWriteError = win32::kNoError;
    SystemError FlushFolder(const AnsiString& folder) override {
        return Fail(Op::FlushFolder, [&] { return disk_.FlushFolder(folder); });
    }
    JournalStore& Journals() override { return journals_; }
    void Pause(unsigned milliseconds) override { paused_ += milliseconds; }

private:
    // Changes the middle byte of what it reads, as a drive that does not keep what it was given.
    class ChangingReader final : public FileReader {
    public:
        explicit ChangingReader(std::unique_ptr<FileReader> reader) : reader_(std::move(reader)) {}
        SystemError Identify(FileIdentity& identity) override {
            const SystemError error = reader_->Identify(identity);
            middle_ = identity.size / 2;
            return error;
        }
        SystemError Read(const std::uint8_t*& bytes, std::size_t& count) override {
            const SystemError error = reader_->Read(bytes, count);
            if (error == win32::kNoError && middle_ >= offset_ && middle_ < offset_ + count) {
                copy_.assign(bytes, bytes + count);
                copy_[static_cast<std::size_t>(middle_ - offset_)] ^= 0x20;
                bytes = copy_.data();
            }
            offset_ += count;
            return error;
        }

    private:
        std::unique_ptr<FileReader> reader_;
        std::vector<std::uint8_t> copy_;
        std::uint64_t middle_ = 0, offset_ = 0;
    };

    // Renames and deletes through a checked handle, the healing's steps.
    class FaultyExisting final : public ExistingFile {
    public:
        FaultyExisting(std::unique_ptr<ExistingFile> file, FaultyDisk& disk) : file_(std::move(file)), disk_(disk) {}
        SystemError Identify(FileIdentity& identity) override { return file_->Identify(identity); }
        SystemError RenameTo(const AnsiString& path) override {
            return disk_.Fail(Op::Rename, [&] { return file_->RenameTo(path); });
        }
        SystemError Delete() override {
            return disk_.Fail(Op::Delete, [&] { return file_->Delete(); });
        }

    private:
        std::unique_ptr<ExistingFile> file_;
        FaultyDisk& disk_;
    };

    class FaultyFile final : public NewFile {
    public:
        FaultyFile(std::unique_ptr<NewFile> file, FaultyDisk& disk) : file_(std::move(file)), disk_(disk) {}
        SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
            const auto fault = disk_.Next(Op::Write);
            if (!fault) return file_->Write(bytes, count);
            file_->Write(bytes, count / 2);
            return *fault;
        }
        SystemError Flush() override {
            return disk_.Fail(Op::Flush, [&] { return file_->Flush(); });
        }
        SystemError Identify(FileIdentity& identity) override { return file_->Identify(identity); }
        SystemError Close() override {
            // The handle is closed either way, as a failing CloseHandle leaves it.
            const SystemError closed = file_->Close();
            const auto fault = disk_.Next(Op::Close);
            return fault ? *fault : closed;
        }

    private:
        std::unique_ptr<NewFile> file_;
        FaultyDisk& disk_;
    };

    // Counts a call of op and runs what happens meanwhile; its fault, if this call has one.
    std::optional<SystemError> Next(Op op) {
        const std::pair<Op, int> call{op, ++calls_[static_cast<int>(op)]};
        if (const auto action = meanwhile_.find(call); action != meanwhile_.end()) action->second();
        const auto found = faults_.find(call);
        if (found == faults_.end()) return std::nullopt;
        return found->second;
    }
    template <class Call>
    SystemError Fail(Op op, Call call) {
        const auto fault = Next(op);
        return fault ? *fault : call();
    }

    class FaultyJournals final : public JournalStore {
    public:
        explicit FaultyJournals(FaultyDisk& disk) : disk_(disk) {}
        SystemError Hold(const AnsiString& folder, std::unique_ptr<JournalSlot>& slot) override {
            if (disk_.journalHoldError != win32::kNoError) return disk_.journalHoldError;
            const SystemError error = disk_.disk_.Journals().Hold(folder, slot);
            if (error == win32::kNoError) slot = std::make_unique<FaultySlot>(std::move(slot), disk_);
            return error;
        }
        AnsiString NewToken() override { return disk_.disk_.Journals().NewToken(); }

    private:
        FaultyDisk& disk_;
    };
    class FaultySlot final : public JournalSlot {
    public:
        FaultySlot(std::unique_ptr<JournalSlot> slot, FaultyDisk& disk) : slot_(std::move(slot)), disk_(disk) {}
        SystemError Read(std::string& bytes) override { return slot_->Read(bytes); }
        SystemError Append(const std::string& bytes) override {
            return disk_.journalWriteError != win32::kNoError ? disk_.journalWriteError : slot_->Append(bytes);
        }
        SystemError Rewrite(const std::string& bytes) override {
            return disk_.journalWriteError != win32::kNoError ? disk_.journalWriteError : slot_->Rewrite(bytes);
        }

    private:
        std::unique_ptr<JournalSlot> slot_;
        FaultyDisk& disk_;
    };

    FileSystem& disk_ = DiskFileSystem();
    FaultyJournals journals_{*this};
    std::map<std::pair<Op, int>, SystemError> faults_;
    std::map<std::pair<Op, int>, std::function<void()>> meanwhile_;
    int calls_[static_cast<int>(Op::Count)] = {};
    unsigned paused_ = 0;
};

}  // namespace setup::engine::test
