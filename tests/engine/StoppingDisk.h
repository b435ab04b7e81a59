// The real disk and the real journals, cut off at a chosen moment as a crash, a kill or a power
// cut would cut off the program: every call that changes the disk (a file made, written, renamed,
// replaced or deleted, a journal record written) is counted, and before the one numbered stopAt
// (from 1) the chosen stop happens. ReplaceFile counts as the two renames it is made of; a stop
// between them leaves the old file under the backup name and the new one under its own.
//
// Natively the stop freezes the disk: from then on no call takes effect, and each fails, so the
// program runs on into its error paths without changing anything, as if it had died there. Under
// Wine a test may instead end the process at that moment (onStop).
#pragma once

#include <functional>
#include <utility>

#include "DiskDouble.h"

namespace setup::engine::test {

class StoppingDisk final : public DiskDouble {
public:
    // stopAt 0: never stops (counts only).
    explicit StoppingDisk(int stopAt = 0, std::function<void()> onStop = nullptr)
        : stopAt_(stopAt), onStop_(std::move(onStop)) {}
    // Over another disk double (RenumberingDisk).
    StoppingDisk(int stopAt, FileSystem& below) : DiskDouble(below), stopAt_(stopAt) {}

    int Changes() const { return changes_; }
    bool Stopped() const { return stopped_; }

private:
    // What every call answers once the program is gone.
    static constexpr SystemError kDead = win32::kGenFailure;

    SystemError Intercept(const Call& call) override {
        if (stopped_) return kDead;
        switch (call.op) {
        case Op::CreateNew:
        case Op::Write:
        case Op::Rename:
        case Op::Delete:
        case Op::AppendJournal:
        case Op::RewriteJournal:
        case Op::RemoveJournal:
            return Change() ? call.real() : kDead;
        case Op::Replace:
            if (!Change()) return kDead;
            if (!Change()) {
                call.partial();  // cut off between its two renames
                return kDead;
            }
            return call.real();
        default:
            return call.real();
        }
    }

    // Counts a change; false, with the disk frozen from now on, when this is the one to stop at.
    bool Change() {
        if (++changes_ != stopAt_) return true;
        if (onStop_) onStop_();
        stopped_ = true;
        return false;
    }

    int stopAt_;
    std::function<void()> onStop_;
    int changes_ = 0;
    bool stopped_ = false;
};

}  // namespace setup::engine::test
