// The power cut after every call of an update (of the calls test::Tried takes, where a try is
// dear), on a model of what NTFS keeps (PowerCutDisk.h): in every state the disk may come back in,
// each target holds its old or its new bytes, or its old bytes lie under a backup the journal
// names; and the next update, itself cut at every call of its healing or run to the end, leaves
// the new set and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PowerCutDisk.h"
#include "UpdateSetFolders.h"
#include "base/Exception.h"
#include "engine/Crc32.h"
#include "engine/Installer.h"
#include "engine/Journal.h"
#include "engine/Payloads.h"

namespace setup::engine {
namespace {

using test::PowerCutDisk;
using test::Volume;

// Without a trailing separator: PathOf adds one, and NameOf skips this length plus one character,
// so "D:\Games\Maingame\a" gives "a".
const AnsiString kFolder = "D:\\Games\\Maingame";

std::uint32_t CrcOf(const std::string& bytes) {
    return Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

using test::FolderState;
using test::NewContents;
using test::StartFolder;
using test::TargetNames;

AnsiString PathOf(const AnsiString& name) { return kFolder + "\\" + name; }
AnsiString NameOf(const AnsiString& path) { return path.substr(kFolder.size() + 1); }

// Files are numbered from 1 in the order of start.files. The number goes into Key and Holding, so
// a state tells apart two files with equal bytes.
Volume StartVolume(const StartFolder& start) {
    Volume volume;
    volume.folder = kFolder;
    std::uint64_t number = 1;
    for (const auto& [name, bytes] : start.files) volume.files[PathOf(name)] = {number++, bytes, 0};
    return volume;
}

// The disk as the program left it, every change kept.
Volume Now(const PowerCutDisk& disk) {
    // The last call leaves several possible states; the wanted one has kept equal to made and its
    // unflushed bytes whole.
    for (auto& state : disk.StatesAfter(disk.Calls()))
        if (state.cut.kept == state.cut.made && state.cut.unflushed == test::PowerCut::Bytes::Whole)
            return std::move(state.volume);
    throw std::logic_error("no state with every change kept");
}

// Calls are numbered from 1, so afterCall 0 stands for a cut before any of them and has no call to
// name.
std::string Describe(const test::PowerCut& cut, const PowerCutDisk& disk) {
    std::string text = "power cut after call " + std::to_string(cut.afterCall) + " of " + std::to_string(disk.Calls()) +
                       (cut.afterCall > 0 ? " (" + disk.Call(cut.afterCall) + ")" : std::string(" (before any)")) +
                       "; changes kept: " + std::to_string(cut.kept) + " of " + std::to_string(cut.made) + ", " +
                       std::to_string(cut.covered) + " committed by a flush";
    if (cut.anyUnflushed) {
        // The words must stand in the order of the enumerators of PowerCut::Bytes, whose value is
        // the index here; a new enumerator needs its word too, or the index runs past the array.
        static const char* const kBytes[] = {"whole", "half", "zeros"};
        text += std::string("; bytes never flushed: ") + kBytes[static_cast<int>(cut.unflushed)];
    }
    return text;
}

// Empty when the update ran through, otherwise the reason as text. Exceptions end here so that the
// caller can report them together with what the folder held.
std::string RunUpdate(PowerCutDisk& disk) {
    AnsiString folder = kFolder;
    try {
        ApplyUpdate(folder, ProgramPayloads(), disk);
    } catch (const Exception& e) {
        return "the update failed: " + e.Message();
    } catch (const std::exception& e) {
        return std::string("the update failed: ") + e.what();
    }
    return {};
}

// All cuts for one start folder, in two stages: the states a cut of the first update leaves, then
// the states a cut in the healing of the next update leaves. Both stages share seen_, so a state
// is examined once however many cuts lead to it.
class PowerCuts {
public:
    // The start folder is kept by reference and must outlive this object.
    PowerCuts(const StartFolder& start, std::size_t startIndex)
        : start_(start), startIndex_(startIndex), targets_(TargetNames()) {}

    // Every state after a cut of the first update, each checked; then the next update on each,
    // so that a state is told by the shortest way to it.
    void Run() {
        // One uncut run is enough, because StatesAfter works out from the recorded calls what a
        // cut at an earlier moment would have left.
        PowerCutDisk first(StartVolume(start_));
        // If even the uncut update fails, its cuts would only repeat that failure, so the
        // enumeration ends here.
        if (const auto why = RunUpdate(first); !why.empty()) return Fail(why, Now(first));
        if (const auto why = WholeAfterUpdate(Now(first)); !why.empty()) return Fail(why, Now(first));
        // The states are gathered before any next update runs: seen_ then holds the whole first
        // stage, and a healing state equal to one of these is not run a second time.
        std::vector<std::pair<std::string, Volume>> states;
        // Call 0 is the cut before anything changed, so 10 calls give 11 cut points, which Tried
        // is asked about as 1 to 11 of 11.
        for (int call = 0; call <= first.Calls(); ++call) {
            if (!test::Tried(startIndex_, call + 1, first.Calls() + 1)) continue;
            for (auto& state : first.StatesAfter(call)) {
                SCOPED_TRACE(Describe(state.cut, first));
                ++cutStates_;
                if (!seen_.insert(Key(state.volume)).second) continue;
                if (const auto why = Intact(state.volume); !why.empty()) Fail(why, state.volume);
                // The volume is moved away here, so Key and Intact must have used it before.
                states.emplace_back(Describe(state.cut, first), std::move(state.volume));
            }
        }
        // Taken before NextUpdate adds its own states to seen_; the growth after this point is the
        // healing's share in the printed line.
        const std::size_t distinct = seen_.size();
        for (const auto& [how, volume] : states) {
            SCOPED_TRACE(how);
            NextUpdate(volume);
        }
        std::printf(
            "%s: %d cut points: %d states, %zu distinct; cut in the next update's healing: %d "
            "states, %zu distinct; %d updates run on them\n",
            start_.what.c_str(), first.Calls() + 1, cutStates_, distinct, healingStates_, seen_.size() - distinct,
            updates_);
        // With 11 failures, 8 were shown in full and this adds that 3 more were not.
        if (failures_ > kShown)
            ADD_FAILURE() << failures_ - kShown << " more failures not shown (" << failures_ << " in all)";
    }

private:
    // One fault can show up in a great many states, and each failure lists the whole folder.
    static constexpr int kShown = 8;

    // The next update on a state: cut at every call of its healing, and run to the end.
    void NextUpdate(const Volume& volume) {
        // This run goes to the end first. Its result is checked, and its recorded calls then
        // supply the healing cuts below.
        PowerCutDisk next(volume);
        ++updates_;
        if (const auto why = RunUpdate(next); !why.empty()) return Fail(why, Now(next));
        if (const auto why = WholeAfterUpdate(Now(next)); !why.empty())
            Fail("after the next update: " + why, Now(next));
        // Without a journal there is nothing to heal and the loop does not run. Otherwise the
        // journal's first rewrite bounds the healing: if it is call 3, the cuts come after calls
        // 1, 2 and 3. Call 0 is left out because it is the given volume itself, already checked.
        const int healing = volume.journals.empty() ? 0 : next.FirstRewrite();
        for (int call = 1; call <= healing; ++call) {
            for (const auto& state : next.StatesAfter(call)) {
                SCOPED_TRACE("then in the next update's healing, " + Describe(state.cut, next));
                ++healingStates_;
                // A state met before, in either stage, has had its update already or is still
                // waiting for it in the list of Run.
                if (!seen_.insert(Key(state.volume)).second) continue;
                if (const auto why = Intact(state.volume); !why.empty()) Fail(why, state.volume);
                // The nesting ends here: this update runs uncut, and no cuts of its own healing
                // are tried.
                PowerCutDisk last(state.volume);
                ++updates_;
                // The folder is held against the new set only after an update that succeeded; a
                // failed one is reported once, by its own reason.
                if (const auto failed = RunUpdate(last); !failed.empty()) {
                    Fail(failed, Now(last));
                } else if (const auto why = WholeAfterUpdate(Now(last)); !why.empty()) {
                    Fail("after the update after that: " + why, Now(last));
                }
            }
        }
    }

    // Two volumes count as the same state when their keys match. File contents go in as size and
    // CRC, which keeps seen_ small, while journals go in whole. The file number and attributes are
    // included, so equal bytes in a different file make a different state.
    std::string Key(const Volume& volume) const {
        std::string key;
        for (const auto& [path, file] : volume.files)
            key += path + '|' + std::to_string(file.number) + '|' + std::to_string(file.attributes) + '|' +
                   std::to_string(file.bytes.size()) + '|' + std::to_string(CrcOf(file.bytes)) + '\n';
        for (const auto& [folder, bytes] : volume.journals) key += folder + '|' + bytes + '\n';
        return key;
    }

    // Null means that the start folder had no such file; an empty file gives a pointer to an empty
    // string instead. The pointer reaches into start_.
    const std::string* StartBytes(const AnsiString& name) const {
        const auto found = start_.files.find(name);
        return found == start_.files.end() ? nullptr : &found->second;
    }

    // The position in targets_ is also the index into NewContents(). An unknown name would give
    // targets_.size(), one past the end, so pass only names taken from targets_, as Label does.
    std::size_t TargetIndex(const AnsiString& name) const {
        return static_cast<std::size_t>(std::find(targets_.begin(), targets_.end(), name) - targets_.begin());
    }

    bool IsTarget(const AnsiString& name) const {
        return std::find(targets_.begin(), targets_.end(), name) != targets_.end();
    }

    // The volume as the shared oracle sees a folder: its files by name, its journal.
    static FolderState StateOf(const Volume& volume) {
        FolderState state;
        for (const auto& [path, file] : volume.files) state.files[NameOf(path)] = file.bytes;
        // Only the journal under this folder's key is carried over; one under another key is
        // dropped here and caught in WholeAfterUpdate.
        if (const auto found = volume.journals.find(PowerCutDisk::FolderKeyOf()); found != volume.journals.end())
            state.journal = found->second;
        return state;
    }

    // Empty when the oracle has no objection. The start folder's files serve as the old bytes,
    // also for states after a second cut.
    std::string Intact(const Volume& volume) const {
        return test::WhyNotWholeOrHealable(StateOf(volume), {start_.files, {}}, PowerCutDisk::FolderKeyOf());
    }

    std::string WholeAfterUpdate(const Volume& volume) const {
        std::string why = test::WhyNotUpdated(StateOf(volume), {start_.files, {}});
        // The folder's own journal reaches the oracle through StateOf, so it is allowed for here.
        // With that one and a journal of another folder the count is 2 against 1, and the extra
        // one is reported beside any reason already found.
        if (volume.journals.size() > (StateOf(volume).journal.empty() ? 0u : 1u)) why += "another journal is left; ";
        return why;
    }

    // Contents are recognised by their bytes, not by the file's name, so a backup or staged file
    // is shown as the old or new version of the target it belongs to. Old is tried before new, so
    // a target whose bytes did not change reads as old.
    std::string Label(const AnsiString& name, const std::string& bytes) const {
        for (const auto& target : targets_) {
            if (const std::string* old = StartBytes(target); old && bytes == *old) return "old " + target;
            if (bytes == NewContents()[TargetIndex(target)]) return "new " + target;
        }
        if (const std::string* before = StartBytes(name); before && bytes == *before) return "as before";
        // An empty file also comes out here, as "0 zero bytes".
        if (bytes.find_first_not_of('\0') == std::string::npos) return std::to_string(bytes.size()) + " zero bytes";
        return std::to_string(bytes.size()) + " other bytes";
    }

    std::string Holding(const Volume& volume) const {
        std::string text = "the folder held:";
        for (const auto& [path, file] : volume.files)
            text += "\n  " + NameOf(path) + " (file " + std::to_string(file.number) +
                    "): " + Label(NameOf(path), file.bytes);
        const auto journal = volume.journals.find(PowerCutDisk::FolderKeyOf());
        text += journal == volume.journals.end()
                    ? "\n  and no journal"
                    : "\n  and a journal of " + std::to_string(journal->second.size()) + " bytes";
        return text;
    }

    // Every failure is counted but only the first kShown are printed. ADD_FAILURE does not stop
    // the test, and the caller's SCOPED_TRACE adds which cut led here.
    void Fail(const std::string& why, const Volume& volume) {
        if (++failures_ <= kShown) ADD_FAILURE() << why << "\n" << Holding(volume);
    }

    const StartFolder& start_;
    const std::size_t startIndex_;
    const std::vector<AnsiString> targets_;
    // Keys of all states met so far, in both stages.
    std::set<std::string> seen_;
    // The two state counters include repeats; the distinct numbers come from the size of seen_.
    int cutStates_ = 0, healingStates_ = 0, updates_ = 0, failures_ = 0;
};

// The model itself: a flush commits every change before it and its file's bytes; the later
// changes come back as each prefix, and bytes never flushed whole, half or as zeros.
TEST(PowerCutDisk, KeepsWhatAFlushCommittedAndEachPrefixOfTheRest) {
    Volume start;
    start.folder = kFolder;
    start.files[PathOf("a")] = {1, "old", 0};
    PowerCutDisk disk(start);
    const auto write = [](NewFile& file, const std::string& bytes) {
        return file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    std::unique_ptr<Folder> folder;
    ASSERT_EQ(disk.OpenFolder(kFolder + "\\", folder), win32::kNoError);
    std::unique_ptr<NewFile> b, c;
    std::unique_ptr<ExistingFile> a, moving;
    // The six counted calls start here: create b, write b, flush b, create c, write c, delete a.
    // Opening a file is not counted, nor are the two refused calls below.
    ASSERT_EQ(folder->CreateNew("b", b), win32::kNoError);
    ASSERT_EQ(write(*b, "new"), win32::kNoError);
    ASSERT_EQ(b->Flush(), win32::kNoError);
    ASSERT_EQ(folder->CreateNew("c", c), win32::kNoError);
    ASSERT_EQ(write(*c, "cccc"), win32::kNoError);
    ASSERT_EQ(folder->OpenExisting("a", a), win32::kNoError);
    ASSERT_EQ(a->Delete(), win32::kNoError);
    // Both calls meet a name already taken, but with different codes, as on Windows: creating
    // answers "file exists", renaming "already exists".
    EXPECT_EQ(folder->CreateNew("b", b), win32::kFileExists);
    ASSERT_EQ(folder->OpenExisting("c", moving), win32::kNoError);
    EXPECT_EQ(moving->RenameTo("b"), win32::kAlreadyExists);
    ASSERT_EQ(disk.Calls(), 6);

    // One line of text per state, with zero bytes shown as the digit 0. The order of the states is
    // part of what is expected.
    const auto seen = [&](int afterCall) {
        std::vector<std::string> states;
        for (const auto& state : disk.StatesAfter(afterCall)) {
            std::string text;
            for (const auto& [path, file] : state.volume.files) {
                std::string bytes = file.bytes;
                std::replace(bytes.begin(), bytes.end(), '\0', '0');
                text += NameOf(path) + "=" + bytes + " ";
            }
            states.push_back(text);
        }
        return states;
    };
    EXPECT_EQ(seen(0), std::vector<std::string>{"a=old "});
    // Nothing is flushed yet, so neither change, one, or both may survive. Half of the 3 bytes of
    // "new" is 1 byte, hence "n00".
    EXPECT_EQ(seen(2),
              (std::vector<std::string>{"a=old ", "a=old b= ", "a=old b=new ", "a=old b=n00 ", "a=old b=000 "}));
    // The flush fixed b, so it is "new" everywhere. The three later changes add up: none kept
    // gives 1 state, c created 1, c written 3, a deleted 3, together 8. The deletion is last, so a
    // is never gone while c is missing.
    EXPECT_EQ(seen(6),
              (std::vector<std::string>{"a=old b=new ", "a=old b=new c= ", "a=old b=new c=cccc ", "a=old b=new c=cc00 ",
                                        "a=old b=new c=0000 ", "b=new c=cccc ", "b=new c=cc00 ", "b=new c=0000 "}));
}

TEST(PowerCut, EveryStateAfterACutHealsIntoTheNewSet) {
    // If the new contents cannot be made, the test stops here with that one failure.
    ASSERT_NO_THROW(NewContents());
    const auto starts = test::StartFolders();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i].what);
        // A fresh object for each start folder, because the keys in seen_ do not say which start
        // they belong to, and the same state may be right for one start and wrong for another.
        PowerCuts(starts[i], i).Run();
    }
}

}  // namespace
}  // namespace setup::engine
