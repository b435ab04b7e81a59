// One NTFS volume holding the game folder, and the registry's journals, in memory: an update runs
// on it, and then the power is cut after any of its calls, giving every state the disk may come
// back in.
//
// NTFS logs the changes to names and sizes (a file made, extended, renamed, deleted) and writes
// its log lazily. A completed FlushFileBuffers of any file commits the log up to then, and that
// file's bytes; a write-through move commits it up to the move. After a power cut, what the last
// such commit covered stays; the later changes survive as a prefix of their order, from none to
// all; bytes never flushed come back whole, in part or as zeros where their file's size survived.
// The journal is a registry value: written whole at once, on the disk when each write returns
// (RegFlushKey), and on another volume, so its flushes commit nothing of the game folder.
//
// No links, no sharing modes: OpenExisting refuses nothing but a missing name. The game folder is
// the one folder, opened by its path with a "\" at the end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/FileSaver.h"
#include "engine/JournalStore.h"

namespace setup::engine::test {

// What the volume and the journals hold, all of it on the disk: a start, or what came back after
// a power cut.
struct Volume {
    struct File {
        std::uint64_t number = 0;  // the NTFS file number: what a rename keeps
        std::string bytes;
        unsigned attributes = 0;  // Win32 attribute bits
    };
    AnsiString folder;  // the game folder, without a trailing "\"
    std::map<AnsiString, File> files;  // by path: the folder, "\", the file name
    std::map<AnsiString, std::string> journals;  // by the folder's key (PowerCutDisk::kFolderKey)
    // Carried from disk to disk: NTFS never gives a number twice (its IDs carry a sequence
    // number), and each run draws a token of its own.
    std::uint64_t nextNumber = 100;
    std::uint32_t nextToken = 1;
};

// How a state came about: the power cut after `afterCall` calls, `made` changes to names and sizes
// by then, of which the first `covered` were committed and the first `kept` survived.
struct PowerCut {
    enum class Bytes { Whole, Half, Zeros };  // what came back of the bytes never flushed
    int afterCall = 0;
    std::size_t covered = 0, kept = 0, made = 0;
    Bytes unflushed = Bytes::Whole;
    bool anyUnflushed = false;  // whether the state holds bytes never flushed
};

class PowerCutDisk final : public FileSystem, private JournalStore {
public:
    explicit PowerCutDisk(Volume start);
    ~PowerCutDisk() override;

    // The calls that changed something so far, counted from 1 (a replacement as its two renames),
    // and what each was.
    int Calls() const { return static_cast<int>(calls_.size()); }
    const std::string& Call(int call) const { return calls_.at(call - 1).what; }
    // The first call that wrote a journal over (the end of the healing, or the new run's start);
    // 0 when there was none.
    int FirstRewrite() const;
    // Every state the disk may come back in after a power cut after the first afterCall calls.
    struct State {
        PowerCut cut;
        Volume volume;
    };
    std::vector<State> StatesAfter(int afterCall) const;

    SystemError OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) override;
    JournalStore& Journals() override { return *this; }
    void Pause(unsigned) override {}

    static constexpr std::uint64_t kVolumeSerial = 0x4e544653;
    // The game folder's identity, as its journal is named.
    static AnsiString FolderKeyOf() { return FolderKey(kVolumeSerial, 5); }

private:
    template <class Interface>
    class Handle;
    class Writer;
    class Existing;
    class Reader;
    class Slot;
    class ModelFolder;

    // A change to names or sizes, as the volume's log holds it.
    struct Change {
        enum class Kind { Create, Extend, Rename, Delete } kind;
        int call;
        std::uint64_t number;
        AnsiString name, to;  // Rename: from name to to, over a file there
        std::uint64_t size = 0;  // Extend
        unsigned attributes = 0;  // Rename: the attributes the file takes (ReplaceFile's target's)
    };
    struct Commit {  // the log committed through its first `changes`; the file's first `size` bytes
        int call;
        std::size_t changes;
        std::uint64_t number, size;
    };
    struct Write {
        int call;
        std::uint64_t number, offset;
        std::string bytes;
    };
    struct JournalWrite {
        int call;
        AnsiString folder;
        std::string bytes;  // the journal's whole value after the write
    };
    struct CallRecord {
        std::string what;
        bool rewrite;
    };
    struct Live {
        std::string bytes;
        unsigned attributes = 0;
    };

    int Count(std::string what, bool rewrite = false);
    void Log(Change change);
    void CommitThrough(std::uint64_t number);
    SystemError IdentityOf(std::uint64_t number, FileIdentity& identity) const;
    bool InFolder(const AnsiString& path) const;
    const std::uint64_t* NumberAt(const AnsiString& path) const;
    const AnsiString* NameOf(std::uint64_t number) const;
    SystemError Rename(std::uint64_t number, const AnsiString& to, bool replaceExisting, const std::string& what);
    SystemError Delete(std::uint64_t number, const std::string& what);
    // The calls of the folder, by path.
    SystemError CheckReplaceable(const AnsiString& path);
    SystemError CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file);
    SystemError Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup);
    SystemError OpenExisting(const AnsiString& path, std::unique_ptr<ExistingFile>& file);
    SystemError OpenReadBack(const AnsiString& path, std::unique_ptr<FileReader>& reader);
    SystemError FlushFolder();
    // The file's bytes as the program wrote them by the end of call afterCall.
    std::string WrittenBy(std::uint64_t number, int afterCall) const;

    SystemError Hold(const AnsiString& gameFolder, std::unique_ptr<JournalSlot>& slot) override;
    AnsiString NewToken() override;

    Volume start_;
    std::map<AnsiString, std::uint64_t> names_;
    std::map<std::uint64_t, Live> live_;
    std::map<AnsiString, std::string> journals_;
    std::set<AnsiString> held_;
    std::uint64_t nextNumber_;
    std::uint32_t nextToken_;
    std::vector<CallRecord> calls_;
    std::vector<Change> changes_;
    std::vector<Commit> commits_;
    std::vector<Write> writes_;
    std::vector<JournalWrite> journalWrites_;
};

}  // namespace setup::engine::test
