/*
 * Runs file and journal calls against maps in memory, and can later rebuild what the disk would
 * hold had the power failed after a chosen call. A change takes effect at once on the live names
 * and bytes, and is also recorded with the number of its call. Handles, folder and journal slots
 * share those records through a reference to the disk, so the disk must outlive them. StatesAfter
 * leaves the live maps alone: it starts again from the starting volume and replays the records up
 * to the cut. A counted call therefore takes its number before what it did is recorded.
 */
#include "PowerCutDisk.h"

#include <algorithm>
#include <cstdio>

#include "engine/Crc32.h"

namespace setup::engine::test {
namespace {

// FILE_ATTRIBUTE_READONLY, _HIDDEN and _SYSTEM: what CheckReplaceable refuses.
constexpr unsigned kRefusedAttributes = 0x1 | 0x2 | 0x4;

// What a reader hands out at once, as a real read-back does in blocks.
constexpr std::size_t kReadBlock = 64 * 1024;

// Cuts at the last backslash: "D:\game\a.dll" gives "D:\game", and a path without a backslash
// gives an empty string.
AnsiString Parent(const AnsiString& path) {
    const auto slash = path.rfind('\\');
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash);
}

}  // namespace

// What every handle of the model is: one file, known by its number whatever its name, as a
// handle follows its file through renames.
template <class Interface>
class PowerCutDisk::Handle : public Interface {
public:
    Handle(PowerCutDisk& disk, std::uint64_t number) : disk_(disk), number_(number) {}
    SystemError Identify(FileIdentity& identity) override { return disk_.IdentityOf(number_, identity); }

protected:
    PowerCutDisk& disk_;
    std::uint64_t number_;
};

class PowerCutDisk::Writer final : public Handle<NewFile> {
public:
    using Handle::Handle;
    SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
        // An empty write changes nothing, so it gets no call number and adds no point to cut the
        // power at.
        if (count == 0) return win32::kNoError;
        auto& live = disk_.live_.at(number_);
        const int call = disk_.Count("write " + std::to_string(count) + " bytes to file " + std::to_string(number_));
        // The offset is the size before the append, so this must come before the bytes are added;
        // the Extend below then logs the size after it. Five bytes written to a file of ten are
        // recorded at offset 10, with a new size of 15.
        disk_.writes_.push_back({call, number_, live.bytes.size(), std::string(bytes, bytes + count)});
        live.bytes.append(bytes, bytes + count);
        disk_.Log({Change::Kind::Extend, call, number_, {}, {}, live.bytes.size()});
        return win32::kNoError;
    }
    SystemError Flush() override {
        // Counted first, so that the commit carries this flush's own number: a cut after the call
        // before it still finds the bytes unflushed.
        disk_.Count("flush file " + std::to_string(number_));
        disk_.CommitThrough(number_);
        return win32::kNoError;
    }
    SystemError Close() override { return win32::kNoError; }
};

class PowerCutDisk::Existing final : public Handle<ExistingFile> {
public:
    using Handle::Handle;
    // Fails with kAlreadyExists where the new name is taken. The rename is logged but not
    // committed, so a cut may still undo it until a later flush.
    SystemError RenameTo(const AnsiString& name) override {
        return disk_.Rename(number_, disk_.start_.folder + "\\" + name, false, "rename");
    }
    SystemError Delete() override { return disk_.Delete(number_, "delete by handle"); }
    SystemError Checksum(std::uint32_t& crc32) override {
        const std::string& bytes = disk_.live_.at(number_).bytes;
        crc32 = Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return win32::kNoError;
    }
};

class PowerCutDisk::Reader final : public Handle<FileReader> {
public:
    using Handle::Handle;
    // Hands out a pointer into the live bytes, not a copy, so it holds only until the file is next
    // written to. Reading stops at the smaller of `size` and the file's length, and a count of 0
    // means the end: 100000 bytes come as 65536, then 34464, then 0.
    SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) override {
        const std::string& all = disk_.live_.at(number_).bytes;
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(all.size(), size));
        count = std::min(kReadBlock, end - std::min(end, offset_));
        bytes = reinterpret_cast<const std::uint8_t*>(all.data()) + offset_;
        offset_ += count;
        return win32::kNoError;
    }

private:
    std::size_t offset_ = 0;
};

class PowerCutDisk::Slot final : public JournalSlot {
public:
    Slot(PowerCutDisk& disk, AnsiString folder) : disk_(disk), folder_(std::move(folder)) {}
    // Lets the folder go, so that a later Hold can succeed.
    ~Slot() override { disk_.held_.erase(folder_); }
    SystemError Read(std::string& bytes) override {
        const auto found = disk_.journals_.find(folder_);
        bytes = found == disk_.journals_.end() ? std::string() : found->second;
        return win32::kNoError;
    }
    // Goes through Put with the whole new value, since a journal write is recorded as the full
    // value after it; passing false keeps FirstRewrite from stopping here.
    SystemError Append(const std::string& bytes) override {
        std::string all;
        Read(all);
        return Put(all + bytes, "journal append", false);
    }
    SystemError Rewrite(const std::string& bytes) override { return Put(bytes, "journal rewritten", true); }
    SystemError Remove() override { return Put({}, "journal removed", true); }

private:
    // An empty value means that there is no journal: the entry is erased here, and StatesAfter
    // reads an empty record the same way. No commit is recorded, because a journal write counts as
    // on the disk from its own call on.
    SystemError Put(const std::string& all, const std::string& what, bool rewrite) {
        const int call = disk_.Count(what, rewrite);
        if (all.empty())
            disk_.journals_.erase(folder_);
        else
            disk_.journals_[folder_] = all;
        disk_.journalWrites_.push_back({call, folder_, all});
        return win32::kNoError;
    }
    PowerCutDisk& disk_;
    AnsiString folder_;
};

// The other members are initialised from start_, not from the parameter, which has been moved from
// by then; this relies on start_ being declared before them.
PowerCutDisk::PowerCutDisk(Volume start)
    : start_(std::move(start)),
      journals_(start_.journals),
      nextNumber_(start_.nextNumber),
      nextToken_(start_.nextToken) {
    for (const auto& [path, file] : start_.files) {
        names_[path] = file.number;
        live_[file.number] = {file.bytes, file.attributes};
        // Keeps new numbers clear of those in use: with files 100 and 120 and a nextNumber of 100,
        // the next file made is 121.
        nextNumber_ = std::max(nextNumber_, file.number + 1);
    }
}

PowerCutDisk::~PowerCutDisk() = default;

// Returns the number of the call just added, counted from 1, for the caller to put on its records.
int PowerCutDisk::Count(std::string what, bool rewrite) {
    calls_.push_back({std::move(what), rewrite});
    return Calls();
}

void PowerCutDisk::Log(Change change) { changes_.push_back(std::move(change)); }

// Covers every change logged so far, whichever file it belongs to, but the bytes of this one file
// alone.
void PowerCutDisk::CommitThrough(std::uint64_t number) {
    commits_.push_back({Calls(), changes_.size(), number, live_.at(number).bytes.size()});
}

SystemError PowerCutDisk::IdentityOf(std::uint64_t number, FileIdentity& identity) const {
    identity = {kVolumeSerial, number, live_.at(number).bytes.size()};
    return win32::kNoError;
}

// Commits the log, and no file's bytes.
SystemError PowerCutDisk::FlushFolder() {
    // Number 0 with size 0 stands for no file: StatesAfter raises its covered changes, while no
    // file's flushed size grows.
    commits_.push_back({Calls(), changes_.size(), 0, 0});
    return win32::kNoError;
}

// True for direct children only: a path in a subfolder has another parent.
bool PowerCutDisk::InFolder(const AnsiString& path) const { return Parent(path) == start_.folder; }

const std::uint64_t* PowerCutDisk::NumberAt(const AnsiString& path) const {
    const auto found = names_.find(path);
    return found == names_.end() ? nullptr : &found->second;
}

// Null once the file was deleted or another was renamed over it. The result points into names_, so
// it must be copied before that entry is erased.
const AnsiString* PowerCutDisk::NameOf(std::uint64_t number) const {
    for (const auto& [path, n] : names_)
        if (n == number) return &path;
    return nullptr;
}

int PowerCutDisk::FirstRewrite() const {
    for (std::size_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].rewrite) return static_cast<int>(i + 1);
    return 0;
}

// All refusals come before Count, so a failed rename leaves neither a call nor a change behind.
SystemError PowerCutDisk::Rename(std::uint64_t number, const AnsiString& to, bool replaceExisting,
                                 const std::string& what) {
    const AnsiString* from = NameOf(number);
    if (from == nullptr) return win32::kFileNotFound;
    if (!InFolder(to)) return win32::kPathNotFound;
    if (NumberAt(to) != nullptr && !replaceExisting) return win32::kAlreadyExists;
    // A copy, because the erase below destroys the key that `from` points to.
    const AnsiString source = *from;
    const int call = Count(what + " " + source + " -> " + to);
    names_.erase(source);
    names_[to] = number;
    Log({Change::Kind::Rename, call, number, source, to, 0, live_.at(number).attributes});
    return win32::kNoError;
}

// Takes away the name only. The live bytes stay, so a handle already open on the file can still
// read them.
SystemError PowerCutDisk::Delete(std::uint64_t number, const std::string& what) {
    const AnsiString* name = NameOf(number);
    if (name == nullptr) return win32::kFileNotFound;
    const AnsiString path = *name;
    const int call = Count(what + " " + path);
    names_.erase(path);
    Log({Change::Kind::Delete, call, number, path, {}});
    return win32::kNoError;
}

// A missing file passes as long as its path lies in the folder; the folder's own path is refused.
SystemError PowerCutDisk::CheckReplaceable(const AnsiString& path) {
    if (path == start_.folder) return kTargetRefused;
    const std::uint64_t* number = NumberAt(path);
    if (number == nullptr) return InFolder(path) ? win32::kNoError : win32::kPathNotFound;
    return (live_.at(*number).attributes & kRefusedAttributes) != 0 ? kTargetRefused : win32::kNoError;
}

SystemError PowerCutDisk::CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) {
    if (!InFolder(path)) return win32::kPathNotFound;
    if (NumberAt(path) != nullptr) return win32::kFileExists;
    // A name used before still gets a new number, which keeps the old file's recorded writes out
    // of the new one.
    const std::uint64_t number = nextNumber_++;
    const int call = Count("create " + path + " (file " + std::to_string(number) + ")");
    names_[path] = number;
    live_[number] = {};
    Log({Change::Kind::Create, call, number, path, {}});
    file = std::make_unique<Writer>(*this, number);
    return win32::kNoError;
}

// ReplaceFile's two renames: the old file over the backup's placeholder, then the new one into
// the target's name, taking the old file's attributes.
SystemError PowerCutDisk::Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) {
    const std::uint64_t* oldFile = NumberAt(target);
    const std::uint64_t* newFile = NumberAt(replacement);
    if (oldFile == nullptr || newFile == nullptr) return win32::kFileNotFound;
    if (!InFolder(backup)) return win32::kPathNotFound;
    // Copies of the numbers, since the first rename erases the entry that oldFile points into.
    const std::uint64_t old = *oldFile, replacing = *newFile;
    // Must come before the renames: Rename logs the attributes the file has at that moment, and
    // the replay takes them from the log.
    live_.at(replacing).attributes = live_.at(old).attributes;
    // Each rename is a call of its own, so a cut between them yields a state where the target's
    // name is missing and the old file sits under the backup's.
    Rename(old, backup, true, "ReplaceFile: rename");
    Rename(replacing, target, false, "ReplaceFile: rename");
    return win32::kNoError;
}

class PowerCutDisk::ModelFolder final : public Folder {
public:
    explicit ModelFolder(PowerCutDisk& disk) : Folder(disk.start_.folder + "\\", FolderKeyOf(), true), disk_(disk) {}
    SystemError CheckReplaceable(const AnsiString& name) override { return disk_.CheckReplaceable(PathOf(name)); }
    SystemError CreateNew(const AnsiString& name, std::unique_ptr<NewFile>& file) override {
        return disk_.CreateNew(PathOf(name), file);
    }
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        return disk_.Replace(PathOf(target), PathOf(replacement), PathOf(backup));
    }
    SystemError OpenExisting(const AnsiString& name, std::unique_ptr<ExistingFile>& file) override {
        return disk_.OpenExisting(PathOf(name), file);
    }
    SystemError OpenReadBack(const AnsiString& name, std::unique_ptr<FileReader>& reader) override {
        return disk_.OpenReadBack(PathOf(name), reader);
    }
    SystemError Flush() override { return disk_.FlushFolder(); }
    SystemError FreeSpace(std::uint64_t& freeBytes, AnsiString& volume) override {
        freeBytes = std::uint64_t{1} << 32;
        volume = "D:\\";
        return win32::kNoError;
    }

private:
    PowerCutDisk& disk_;
};

SystemError PowerCutDisk::OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) {
    // Compared exactly, so the folder's path without its closing backslash is not found.
    if (path != start_.folder + "\\") return win32::kPathNotFound;
    folder = std::make_unique<ModelFolder>(*this);
    return win32::kNoError;
}

SystemError PowerCutDisk::OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file) {
    if (path == start_.folder) return kTargetRefused;
    const std::uint64_t* number = NumberAt(path);
    if (number == nullptr) return InFolder(path) ? win32::kFileNotFound : win32::kPathNotFound;
    file = std::make_unique<Existing>(*this, *number);
    return win32::kNoError;
}

SystemError PowerCutDisk::OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader) {
    const std::uint64_t* number = NumberAt(path);
    if (number == nullptr) return InFolder(path) ? win32::kFileNotFound : win32::kPathNotFound;
    reader = std::make_unique<Reader>(*this, *number);
    return win32::kNoError;
}

SystemError PowerCutDisk::Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) {
    // insert reports false when the folder is already held, so a second Hold fails until the first
    // slot is destroyed.
    if (!held_.insert(gameFolder).second) return win32::kSharingViolation;
    slot = std::make_unique<Slot>(*this, gameFolder);
    return win32::kNoError;
}

AnsiString PowerCutDisk::NewToken() {
    char text[9];
    // Eight hex digits and the terminating null fill the nine chars; a nextToken_ of 1 gives
    // "7e570001".
    std::snprintf(text, sizeof text, "%08x", 0x7e570000u + nextToken_++);
    return text;
}

// A file from the start returns its starting bytes, as writers are made only for new files. For
// others the recorded writes up to the cut are laid down at their offsets.
std::string PowerCutDisk::WrittenBy(std::uint64_t number, int afterCall) const {
    for (const auto& [path, file] : start_.files)
        if (file.number == number) return file.bytes;
    std::string bytes;
    for (const auto& w : writes_) {
        if (w.number != number || w.call > afterCall) continue;
        const auto at = static_cast<std::size_t>(w.offset);
        if (bytes.size() < at + w.bytes.size()) bytes.resize(at + w.bytes.size());
        bytes.replace(at, w.bytes.size(), w.bytes);
    }
    return bytes;
}

// Works in three steps: what was surely on the disk at the cut, which prefixes of the log may have
// survived, and what became of unflushed bytes in each. With afterCall 0 on a fresh disk, the
// result is one state equal to the start.
std::vector<PowerCutDisk::State> PowerCutDisk::StatesAfter(int afterCall) const {
    std::size_t covered = 0, made = 0;
    std::map<std::uint64_t, std::uint64_t> flushed;  // bytes on the disk, by file
    for (const auto& [path, file] : start_.files) flushed[file.number] = file.bytes.size();
    for (const auto& c : commits_) {
        if (c.call > afterCall) continue;
        covered = std::max(covered, c.changes);
        flushed[c.number] = std::max(flushed[c.number], c.size);
    }
    while (made < changes_.size() && changes_[made].call <= afterCall) ++made;
    std::map<AnsiString, std::string> journals = start_.journals;
    for (const auto& j : journalWrites_) {
        if (j.call > afterCall) continue;
        if (j.bytes.empty())
            journals.erase(j.folder);
        else
            journals[j.folder] = j.bytes;
    }

    std::vector<State> states;
    // One round for each possible prefix: with 3 changes covered and 5 made, it keeps 3, 4 and
    // then 5.
    for (std::size_t kept = covered; kept <= made; ++kept) {
        // Names and sizes: the start, then the log's first `kept` changes.
        std::map<AnsiString, std::uint64_t> names;
        std::map<std::uint64_t, std::uint64_t> sizes;
        std::map<std::uint64_t, unsigned> attributes;
        for (const auto& [path, file] : start_.files) {
            names[path] = file.number;
            sizes[file.number] = file.bytes.size();
            attributes[file.number] = file.attributes;
        }
        for (std::size_t i = 0; i < kept; ++i) {
            const Change& c = changes_[i];
            switch (c.kind) {
            case Change::Kind::Create:
                names[c.name] = c.number;
                sizes[c.number] = 0;
                attributes[c.number] = 0;
                break;
            case Change::Kind::Extend:
                sizes[c.number] = c.size;
                break;
            case Change::Kind::Rename:
                names.erase(c.name);
                // Renaming over a taken name repoints it, so the file that was there drops out of
                // the state.
                names[c.to] = c.number;
                attributes[c.number] = c.attributes;
                break;
            case Change::Kind::Delete:
                names.erase(c.name);
                break;
            }
        }
        // Looks only at files that still have a name in this prefix; a file never flushed counts
        // as having 0 bytes on the disk.
        bool anyUnflushed = false;
        for (const auto& [path, number] : names)
            if (flushed[number] < sizes[number]) anyUnflushed = true;

        for (const auto bytesKept : {PowerCut::Bytes::Whole, PowerCut::Bytes::Half, PowerCut::Bytes::Zeros}) {
            // With nothing unflushed the three variants would be identical, so one is enough.
            if (!anyUnflushed && bytesKept != PowerCut::Bytes::Whole) break;
            State state{{afterCall, covered, kept, made, bytesKept, anyUnflushed}, {}};
            Volume& v = state.volume;
            v.folder = start_.folder;
            v.journals = journals;
            // The counter as it stands now, not at the cut, so a run on the returned volume reuses
            // no number this disk gave out.
            v.nextNumber = nextNumber_;
            v.nextToken = nextToken_;
            for (const auto& [path, number] : names) {
                const std::uint64_t size = sizes[number], onDisk = std::min(flushed[number], size);
                std::string bytes = WrittenBy(number, afterCall);
                // Fits the written bytes to the size that survived, dropping those whose extension
                // was lost.
                bytes.resize(static_cast<std::size_t>(size), '\0');
                // From here on the bytes become zeros. For a size of 100 with 40 flushed, that is
                // from 100 (none) for Whole, 70 for Half and 40 for Zeros.
                const std::uint64_t lostFrom = bytesKept == PowerCut::Bytes::Whole  ? size
                                               : bytesKept == PowerCut::Bytes::Half ? onDisk + (size - onDisk) / 2
                                                                                    : onDisk;
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(lostFrom), bytes.end(), '\0');
                v.files[path] = {number, std::move(bytes), attributes[number]};
            }
            states.push_back(std::move(state));
        }
    }
    return states;
}

}  // namespace setup::engine::test
