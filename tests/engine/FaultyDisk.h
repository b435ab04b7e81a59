// The real disk with chosen calls made to fail: the n-th call of an operation (counted from 1
// over the disk's whole life) fails with a chosen Win32 error without doing anything, or, for a
// write, writes half and stops as on a full disk, and for a replacement refused with
// kUnableToMoveReplacement2 does what ReplaceFile then did (the old file moved to the backup's
// name). A run of failing calls is a lock that frees after that many tries. Another program can be
// made to act just before a call, as one that takes a file away between two steps of the saver.
// Pauses between tries are added up instead of slept, so that a table of such faults drives the
// failure tests of saving files quickly, and shows how long a real run would have waited.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DiskDouble.h"
#include "TestFiles.h"

namespace setup::engine::test {

class FaultyDisk final : public DiskDouble {
public:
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

    // The volume's free room as this disk reports it, in place of the real one: a fixed figure, or
    // a volume of this capacity that holds only the game folder's files, so that the figure shows
    // what the folder holds when it is asked.
    std::optional<std::uint64_t> freeBytes, capacity;
    AnsiString volume = "D:\\";
    // The disk gives back the staged file with one byte changed when changeReadBack names the
    // file's number among the reads back (from 1).
    int changeReadBack = 0;
    // The journal's place refused (at Hold), or its writes failing (a full drive), with this error.
    SystemError journalHoldError = win32::kNoError, journalWriteError = win32::kNoError;
    // The run's token, in place of a random one.
    std::optional<AnsiString> token;
    // Files another program holds, by name: every call of the op on them is refused with a
    // sharing violation (Op::Open for a program that shares no deletion, as most do: Windows then
    // refuses the open itself; Op::Delete for one that refuses only the deletion).
    std::map<AnsiString, Op> held;

    unsigned PausedMilliseconds() const { return paused_; }
    int Calls(Op op) const { return calls_[static_cast<int>(op)]; }
    void Pause(unsigned milliseconds) override { paused_ += milliseconds; }

private:
    SystemError Intercept(const Call& call) override {
        const std::pair<Op, int> at{call.op, ++calls_[static_cast<int>(call.op)]};
        if (const auto action = meanwhile_.find(at); action != meanwhile_.end()) action->second();
        if (call.op == Op::HoldJournal && journalHoldError != win32::kNoError) return journalHoldError;
        if ((call.op == Op::AppendJournal || call.op == Op::RewriteJournal || call.op == Op::RemoveJournal) &&
            journalWriteError != win32::kNoError)
            return journalWriteError;
        if (const auto holder = held.find(call.name); holder != held.end() && holder->second == call.op)
            return win32::kSharingViolation;
        const auto found = faults_.find(at);
        if (found == faults_.end()) return call.real();
        if (call.op == Op::Write || (call.op == Op::Replace && found->second == win32::kUnableToMoveReplacement2))
            call.partial();
        return found->second;
    }

    void OnFreeSpace(const AnsiString& folder, std::uint64_t& bytes, AnsiString& root) override {
        if (!freeBytes && !capacity) return;
        root = volume;
        if (freeBytes) {
            bytes = *freeBytes;
            return;
        }
        std::uint64_t used = 0;
        for (const auto& name : List(folder.substr(0, folder.size() - 1)))
            used += ReadBytes(folder + name).value_or("").size();
        bytes = *capacity - used;
    }

    std::unique_ptr<FileReader> OnReadBack(std::unique_ptr<FileReader> reader) override {
        if (Calls(Op::ReadBack) != changeReadBack) return reader;
        return std::make_unique<ChangingReader>(std::move(reader));
    }

    AnsiString NewToken() override { return token ? *token : DiskDouble::NewToken(); }

    // Changes the middle byte of what it reads, as a drive that does not keep what it was given.
    class ChangingReader final : public FileReader {
    public:
        explicit ChangingReader(std::unique_ptr<FileReader> reader) : reader_(std::move(reader)) {}
        SystemError Identify(FileIdentity& identity) override {
            const SystemError error = reader_->Identify(identity);
            middle_ = identity.size / 2;
            return error;
        }
        SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) override {
            const SystemError error = reader_->Read(size, bytes, count);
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

    std::map<std::pair<Op, int>, SystemError> faults_;
    std::map<std::pair<Op, int>, std::function<void()>> meanwhile_;
    int calls_[static_cast<int>(Op::Count)] = {};
    unsigned paused_ = 0;
};

}  // namespace setup::engine::test
