// The journal of one update: what the run made in the game folder and what it was about to do,
// written ahead of every step, so that a run cut off by a crash, a kill or a power failure can be
// judged by the next one (engine/Healing.h).
//
// A journal is a list of records, each on the disk before the step it announces:
//
//   record     u32 body length | body | u32 CRC-32 of the body          (little-endian)
//   body       u8 kind, then the fields of the kind:
//     Begin      4 bytes "XVKJ", u8 version (2), text folder key, text token, u8 n,
//                n x text target file name
//     Creating   u8 target, u8 role, text file name       before a file of the run is made
//     Made       u8 target, u8 role, identity             once it is made (empty)
//     Staged     u8 target, u64 size, u32 CRC-32          the new content written and flushed
//     Step       u8 target, u8 old file (0 none, 1 identity, 2 identity and u32 CRC-32 of its
//                content, where renames do not keep numbers), then the old file's fields: before
//                ReplaceFile, or (no old file) before the move into the free name; the staged
//                file and the placeholder are the ones Made recorded
//     Leftover   u8 role, text file name, identity        a file of an earlier run still to go
//   text       u16 length, bytes (ANSI)
//   identity   u64 volume, u64 file, u64 size
//
// Which record may follow which, and what a torn or damaged journal is, are rules R1 to R7 of
// engine/Healing.h. A journal without the mark and version in its first record (an earlier
// SETUP's, or not one) is refused (R1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/JournalStore.h"
#include "engine/StreamErrors.h"

namespace setup {

// The journal could not be written: its place refused, or its drive full. Nothing was made yet.
class EJournalError : public EStreamError {
public:
    explicit EJournalError(SystemError cause);
    // Another SETUP, in this session or another, is updating the same game folder.
    static EJournalError AnotherUpdate();

private:
    EJournalError(std::string message, SystemError cause, std::string details);
};

}  // namespace setup

namespace setup::engine {

enum class OwnRole : std::uint8_t { Temporary = 1, Backup = 2 };

// A file the run made: its name, and its identity once it was made.
struct OwnFile {
    AnsiString name;
    std::optional<FileIdentity> made;
    friend bool operator==(const OwnFile&, const OwnFile&) = default;
};

// What the journal says of one target.
struct JournalTarget {
    AnsiString name;  // in the game folder
    std::optional<OwnFile> temporary, backup;
    std::optional<std::uint64_t> stagedSize;
    std::uint32_t stagedCrc = 0;  // with stagedSize
    struct Step {
        std::optional<FileIdentity> old;  // the old target; none when it took a free name
        std::optional<std::uint32_t> oldCrc;  // where renames do not keep numbers
        friend bool operator==(const Step&, const Step&) = default;
    };
    std::optional<Step> step;  // the replacement or move that was announced
    friend bool operator==(const JournalTarget&, const JournalTarget&) = default;
};

struct JournalLeftover {
    OwnRole role;
    AnsiString name;
    FileIdentity identity;
    friend bool operator==(const JournalLeftover&, const JournalLeftover&) = default;
};

struct JournalState {
    AnsiString folder;  // the folder's key (Folder::Key)
    AnsiString token;
    std::vector<JournalTarget> targets;
    std::vector<JournalLeftover> leftovers;
    friend bool operator==(const JournalState&, const JournalState&) = default;
};

enum class JournalReading {
    None,  // no journal, or one that ends before its first record
    Sound,
    Refused,  // out of shape, of another folder, or naming files the run cannot have made
};

// Reads a journal's bytes for the update of the folder whose key is folderKey, whose targets may
// only be of the names in targets. The names of the run's own files must be a target's name, a dot and
// the token, then ".tmp" or ".bak" as their role says (with a number between on a second try).
JournalReading ReadJournal(const std::string& bytes, const AnsiString& folderKey, std::span<const AnsiString> targets,
                           JournalState& state);

bool IsOwnFileName(const AnsiString& name, const AnsiString& target, const AnsiString& token, OwnRole role);

// The journal of the run that is going: each call puts its record on the disk before it returns,
// and throws EJournalError when it cannot.
class RunJournal {
public:
    RunJournal(JournalSlot& slot, AnsiString token) : slot_(slot), token_(std::move(token)) {}
    const AnsiString& Token() const { return token_; }

    // The journal's first record, written over whatever the slot held, with the files an earlier
    // run left that are still to go.
    void Begin(const AnsiString& folderKey, std::span<const AnsiString> targets,
               std::span<const JournalLeftover> leftovers);
    void Creating(std::size_t target, OwnRole role, const AnsiString& name);
    void Made(std::size_t target, OwnRole role, const FileIdentity& identity);
    void Staged(std::size_t target, std::uint64_t size, std::uint32_t crc32);
    // Before the replacement of the old file, or (none) the move into the free name.
    void Step(std::size_t target, const std::optional<FileIdentity>& old,
              const std::optional<std::uint32_t>& oldCrc = std::nullopt);

private:
    void Put(const std::string& body);
    JournalSlot& slot_;
    AnsiString token_;
};

// Records, framed, for the writer and for tests that plant journals.
namespace journal_record {
// The first record, then one Leftover record for each of leftovers.
std::string Begin(const AnsiString& folderKey, const AnsiString& token, std::span<const AnsiString> targets,
                  std::span<const JournalLeftover> leftovers = {});
std::string Creating(std::size_t target, OwnRole role, const AnsiString& name);
std::string Made(std::size_t target, OwnRole role, const FileIdentity& identity);
std::string Staged(std::size_t target, std::uint64_t size, std::uint32_t crc32);
std::string Step(std::size_t target, const std::optional<FileIdentity>& old,
                 const std::optional<std::uint32_t>& oldCrc = std::nullopt);
std::string Leftover(const JournalLeftover& leftover);
}  // namespace journal_record

}  // namespace setup::engine
