/*
 * Turns the records of an update's journal into bytes and back, and builds the errors told when
 * the journal cannot be used. On the way out, RunJournal takes a framed record from
 * journal_record, which lays it out with Writer, and hands it to the slot: the first through
 * Rewrite, later ones through Append. On the way in, ReadJournal walks the frames, checks length
 * and CRC-32, and gives each body to Apply, which adds it to one JournalState. The field order is
 * written out on both sides, so a change in a journal_record function needs its match in Apply.
 * Later records are checked against the token and targets of Begin.
 */
#include "engine/Journal.h"

#include <algorithm>

#include "engine/Crc32.h"
#include "engine/FailureAdvice.h"

namespace setup {

EJournalError::EJournalError(SystemError cause)
    : EStreamError("アップデートの記録を書き込めません", cause, engine::FailureDetails(cause)) {}

EJournalError::EJournalError(std::string message, SystemError cause, std::string details)
    : EStreamError(std::move(message), cause, std::move(details)) {}

// Installer.cpp picks this one when Hold answers kAnotherUpdateRuns. It keeps that code as the
// cause but brings its own details, where the public constructor derives them from the cause with
// FailureDetails.
EJournalError EJournalError::AnotherUpdate() {
    return EJournalError("別のアップデートがこのゲームフォルダーを更新中です", engine::kAnotherUpdateRuns,
                         "別のユーザーか別のウィンドウで起動したアップデートが、同じフォルダーのファイルを書き換えて"
                         "います。そのアップデートが終わってから、もう一度 [アップデート開始] を押してください。");
}

}  // namespace setup

namespace setup::engine {
namespace {

// The values are the first byte of each body on the disk, Creating being 2 and Leftover 6. A kind
// put in the middle would renumber those after it and change the meaning of journals already
// written.
enum class Kind : std::uint8_t { Begin = 1, Creating, Made, Staged, Step, Leftover };

// The first record's mark and the format's version: a later SETUP reads or refuses an earlier
// one's journal knowingly.
constexpr char kMark[] = "XVKJ";
// The reader takes exactly this number, so raising it makes it refuse a journal written under the
// old one, and a refused journal heals nothing.
constexpr std::uint8_t kVersion = 2;

// A body is a few hundred bytes; anything larger is not one of ours.
constexpr std::uint32_t kMaxBody = 64 * 1024;
// Only the reader applies this limit. The count is a single byte and the writer does not compare
// it, so an update set of more than 16 files needs a higher limit here, or its own journals are
// refused.
constexpr std::size_t kMaxTargets = 16;

std::uint32_t CrcOf(std::string_view bytes) {
    return Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class Writer {
public:
    // The kind goes in first, so a body has at least one byte, which is why ReadJournal can refuse
    // a length of zero.
    explicit Writer(Kind kind) { Byte(static_cast<std::uint8_t>(kind)); }
    Writer& Byte(std::uint8_t b) {
        bytes_.push_back(static_cast<char>(b));
        return *this;
    }
    // Lowest byte first, and bits above the given size are dropped: Number(0x1234, 2) appends 34
    // and then 12.
    Writer& Number(std::uint64_t n, int size) {
        for (int i = 0; i < size; ++i) Byte(static_cast<std::uint8_t>(n >> (8 * i)));
        return *this;
    }
    // The length is cut to what two bytes can hold before it is written, so the length and the
    // bytes that follow agree even for an overlong text.
    Writer& Text(const AnsiString& text) {
        const std::size_t size = std::min<std::size_t>(text.size(), 0xFFFF);
        Number(size, 2);
        bytes_.append(text, 0, size);
        return *this;
    }
    Writer& Identity(const FileIdentity& id) { return Number(id.volume, 8).Number(id.file, 8).Number(id.size, 8); }
    // The record: the body's length, the body, its CRC-32.
    std::string Framed() const {
        // The loop writes the length and the CRC-32 side by side, eight bytes, and the insert at 4
        // then pushes the body between them. A Made body of 27 bytes (kind, target, role, identity
        // of 24) becomes a record of 35. The CRC-32 covers the body alone, not the length.
        std::string framed;
        for (std::uint64_t n : {std::uint64_t{bytes_.size()}, std::uint64_t{CrcOf(bytes_)}})
            for (int i = 0; i < 4; ++i) framed.push_back(static_cast<char>(n >> (8 * i)));
        framed.insert(4, bytes_);
        return framed;
    }

private:
    std::string bytes_;
};

// Reads one body; every read past its end leaves ok false.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Once false it stays false, so a caller may read all its fields first and check once at the
    // end.
    bool ok = true;
    bool AtEnd() const { return at_ == bytes_.size(); }
    std::uint64_t Number(int size) {
        // at_ never passes the end, so the subtraction cannot wrap. A read that does not fit
        // returns 0 and moves nothing; that 0 looks like a real value until ok is checked.
        if (bytes_.size() - at_ < static_cast<std::size_t>(size)) {
            ok = false;
            return 0;
        }
        std::uint64_t n = 0;
        for (int i = 0; i < size; ++i) n |= std::uint64_t{static_cast<std::uint8_t>(bytes_[at_ + i])} << (8 * i);
        at_ += size;
        return n;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Number(1)); }
    AnsiString Text() {
        const auto size = static_cast<std::size_t>(Number(2));
        if (!ok || bytes_.size() - at_ < size) {
            ok = false;
            return {};
        }
        AnsiString text(bytes_.substr(at_, size));
        at_ += size;
        return text;
    }
    FileIdentity Identity() {
        FileIdentity id;
        // One statement for each field keeps the reads in the order Writer::Identity wrote them.
        id.volume = Number(8);
        id.file = Number(8);
        id.size = Number(8);
        return id;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A plain name in the folder: no separator, no drive, not "." or "..", no control character.
bool IsPlainName(const AnsiString& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The cast to unsigned matters where char is signed: the bytes of ANSI text from 0x80 up would
    // otherwise be negative and count as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || c == '\\' || c == '/' || c == ':';
    });
}

// Exactly eight characters, lower case only. The fixed length is what lets Apply cut an earlier
// run's token out of a leftover's name.
bool IsToken(const AnsiString& token) {
    return token.size() == 8 && std::all_of(token.begin(), token.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Applies one body to the state; false when it is out of shape or does not fit what came before.
bool Apply(std::string_view body, bool first, const AnsiString& folderKey, std::span<const AnsiString> allowed,
           JournalState& state) {
    // The fields must be read in the order they were written, so each case reads them before it
    // judges them. The state is changed as the fields come, so after false it may hold part of
    // this record.
    Reader in(body);
    const auto kind = static_cast<Kind>(in.Byte());
    if (first != (kind == Kind::Begin)) return false;
    // An index beyond the targets of Begin gives null, not a fault at once; each case that uses it
    // tests for null before touching the target.
    const auto target = [&]() -> JournalTarget* {
        const std::size_t i = in.Byte();
        return in.ok && i < state.targets.size() ? &state.targets[i] : nullptr;
    };
    const auto role = [&]() -> std::optional<OwnRole> {
        const auto r = in.Byte();
        if (r == static_cast<std::uint8_t>(OwnRole::Temporary)) return OwnRole::Temporary;
        if (r == static_cast<std::uint8_t>(OwnRole::Backup)) return OwnRole::Backup;
        return std::nullopt;
    };
    switch (kind) {
    case Kind::Begin: {  // R1
        // The string_view stops before the terminating zero, so four bytes are compared.
        for (const char c : std::string_view(kMark))
            if (in.Byte() != static_cast<std::uint8_t>(c)) return false;
        if (in.Byte() != kVersion) return false;
        state.folder = in.Text();
        state.token = in.Text();
        const std::size_t n = in.Byte();
        // The folder key must equal the one asked for, so a journal is not applied to another
        // folder. The token is checked here because the names in later Creating records are
        // compared with it.
        if (!in.ok || state.folder != folderKey || !IsToken(state.token) || n == 0 || n > kMaxTargets) return false;
        for (std::size_t i = 0; i < n; ++i) {
            JournalTarget t;
            t.name = in.Text();
            if (std::find(allowed.begin(), allowed.end(), t.name) == allowed.end()) return false;
            state.targets.push_back(std::move(t));
        }
        break;
    }
    case Kind::Creating: {  // R2
        JournalTarget* t = target();
        const auto r = role();
        AnsiString name = in.Text();
        // The name must be built from this target and this run's token, so a damaged or foreign
        // record cannot pass off another file in the folder as one the run made.
        if (!t || !r || !IsOwnFileName(name, t->name, state.token, *r)) return false;
        // A second name only after the first could not be made.
        auto& file = *r == OwnRole::Temporary ? t->temporary : t->backup;
        if (file && file->made) return false;
        file = OwnFile{std::move(name), std::nullopt};
        break;
    }
    case Kind::Made: {  // R3
        JournalTarget* t = target();
        const auto r = role();
        const FileIdentity id = in.Identity();
        if (!t || !r) return false;
        auto& file = *r == OwnRole::Temporary ? t->temporary : t->backup;
        if (!file) return false;
        file->made = id;
        break;
    }
    case Kind::Staged: {  // R4
        JournalTarget* t = target();
        const std::uint64_t size = in.Number(8);
        const auto crc = static_cast<std::uint32_t>(in.Number(4));
        if (!t || !t->temporary || !t->temporary->made) return false;
        t->stagedSize = size;
        t->stagedCrc = crc;
        break;
    }
    case Kind::Step: {  // R5
        JournalTarget* t = target();
        const auto withOld = in.Byte();
        JournalTarget::Step step;
        // The byte also fixes the length of the body: 3 bytes for 0, 27 for 1 with the identity,
        // 31 for 2 with the CRC-32 as well.
        if (withOld > 2) return false;
        if (withOld >= 1) step.old = in.Identity();
        if (withOld == 2) step.oldCrc = static_cast<std::uint32_t>(in.Number(4));
        if (!t || !t->temporary || !t->temporary->made || !t->stagedSize) return false;
        // With an old file, the backup's placeholder must have been made first, as the healing
        // looks for the old file under that name.
        if (withOld && (!t->backup || !t->backup->made)) return false;
        t->step = step;
        break;
    }
    case Kind::Leftover: {  // R6
        const auto r = role();
        AnsiString name = in.Text();
        const FileIdentity id = in.Identity();
        // Of an earlier run, under that run's token.
        const bool ours = std::any_of(allowed.begin(), allowed.end(), [&](const AnsiString& t) {
            // The token of the earlier run is not in this journal, so it is taken from the name
            // itself. For target a.dll and name a.dll.0123abcd.tmp, substr(6, 8) gives 0123abcd.
            // The size test comes first because substr throws when its start lies past the end.
            return r && name.size() > t.size() + 9 && IsOwnFileName(name, t, name.substr(t.size() + 1, 8), *r);
        });
        if (!ours) return false;
        state.leftovers.push_back({*r, std::move(name), id});
        break;
    }
    default:
        return false;
    }
    // Catches both a body too short for its fields and one with bytes left over after them.
    return in.ok && in.AtEnd();
}

}  // namespace

bool IsOwnFileName(const AnsiString& name, const AnsiString& target, const AnsiString& token, OwnRole role) {
    if (!IsToken(token)) return false;
    const AnsiString stem = target + "." + token;
    const AnsiString suffix = role == OwnRole::Temporary ? ".tmp" : ".bak";
    // The size test keeps stem and suffix from overlapping and the subtraction for the part
    // between them from wrapping below zero.
    if (!IsPlainName(name) || name.size() < stem.size() + suffix.size()) return false;
    if (name.compare(0, stem.size(), stem) != 0 || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        return false;
    // Nothing between, or "-" and a number of a later try.
    const AnsiString between = name.substr(stem.size(), name.size() - stem.size() - suffix.size());
    if (between.empty()) return true;
    // One to three digits: "-2" and "-999" pass, a bare "-" and "-1000" do not.
    return between.size() >= 2 && between.size() <= 4 && between[0] == '-' &&
           std::all_of(between.begin() + 1, between.end(), [](char c) { return c >= '0' && c <= '9'; });
}

JournalReading ReadJournal(const std::string& bytes, const AnsiString& folderKey, std::span<const AnsiString> targets,
                           JournalState& state) {
    // Cleared first, so nothing of an earlier reading stays. On Refused it may hold the records
    // before the bad one and is not to be used.
    state = {};
    std::size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        Reader frame(std::string_view(bytes).substr(at));
        // With fewer than four bytes left this gives 0. The test for a cut record must therefore
        // stay ahead of the test for a zero length, or a torn tail would refuse the whole journal.
        const auto length = static_cast<std::uint32_t>(frame.Number(4));
        // Cut short by the end: the last write did not finish, and what came before holds (R7).
        if (left < 4 || left - 4 < std::size_t{length} + 4) return first ? JournalReading::None : JournalReading::Sound;
        // Reached only when the whole record fits in the bytes left; a huge length that runs past
        // the end has already been taken for a tear.
        if (length == 0 || length > kMaxBody) return JournalReading::Refused;
        const std::string_view body = std::string_view(bytes).substr(at + 4, length);
        Reader crc(std::string_view(bytes).substr(at + 4 + length, 4));
        if (crc.Number(4) != CrcOf(body)) {
            // A torn last record may also be one whose bytes came out whole in size but not in
            // content; a damaged record with more after it is no tear.
            const bool last = at + 8 + length == bytes.size();
            // A record at 100 with a body of 27 ends at 135. If the journal is 135 bytes long, a
            // wrong CRC-32 just ends it there; if it is longer, the journal is refused.
            if (last) return first ? JournalReading::None : JournalReading::Sound;
            return JournalReading::Refused;
        }
        if (!Apply(body, first, folderKey, targets, state)) return JournalReading::Refused;
        first = false;
        at += 8 + length;
    }
    return first ? JournalReading::None : JournalReading::Sound;
}

namespace journal_record {

std::string Begin(const AnsiString& folderKey, const AnsiString& token, std::span<const AnsiString> targets,
                  std::span<const JournalLeftover> leftovers) {
    Writer out(Kind::Begin);
    for (const char c : std::string_view(kMark)) out.Byte(static_cast<std::uint8_t>(c));
    out.Byte(kVersion).Text(folderKey).Text(token).Byte(static_cast<std::uint8_t>(targets.size()));
    for (const auto& t : targets) out.Text(t);
    std::string records = out.Framed();
    // The leftovers join the same string, so RunJournal::Begin hands them to the slot in one
    // Rewrite together with the first record.
    for (const auto& leftover : leftovers) records += Leftover(leftover);
    return records;
}

std::string Creating(std::size_t target, OwnRole role, const AnsiString& name) {
    Writer out(Kind::Creating);
    out.Byte(static_cast<std::uint8_t>(target)).Byte(static_cast<std::uint8_t>(role)).Text(name);
    return out.Framed();
}

std::string Made(std::size_t target, OwnRole role, const FileIdentity& identity) {
    Writer out(Kind::Made);
    out.Byte(static_cast<std::uint8_t>(target)).Byte(static_cast<std::uint8_t>(role)).Identity(identity);
    return out.Framed();
}

std::string Staged(std::size_t target, std::uint64_t size, std::uint32_t crc32) {
    Writer out(Kind::Staged);
    out.Byte(static_cast<std::uint8_t>(target)).Number(size, 8).Number(crc32, 4);
    return out.Framed();
}

std::string Step(std::size_t target, const std::optional<FileIdentity>& old,
                 const std::optional<std::uint32_t>& oldCrc) {
    Writer out(Kind::Step);
    // A CRC-32 given without an old identity is not written: the byte is then 0 and both fields
    // stay out.
    out.Byte(static_cast<std::uint8_t>(target)).Byte(!old ? 0 : oldCrc ? 2 : 1);
    if (old) out.Identity(*old);
    if (old && oldCrc) out.Number(*oldCrc, 4);
    return out.Framed();
}

std::string Leftover(const JournalLeftover& leftover) {
    Writer out(Kind::Leftover);
    out.Byte(static_cast<std::uint8_t>(leftover.role)).Text(leftover.name).Identity(leftover.identity);
    return out.Framed();
}

}  // namespace journal_record

void RunJournal::Begin(const AnsiString& folderKey, std::span<const AnsiString> targets,
                       std::span<const JournalLeftover> leftovers) {
    const std::string bytes = journal_record::Begin(folderKey, token_, targets, leftovers);
    // Rewrite replaces the old journal, so what an earlier run left must already be healed or be
    // passed in as leftovers; otherwise its record is lost.
    if (const SystemError error = slot_.Rewrite(bytes); error != win32::kNoError) throw EJournalError(error);
}

// The target is a position in the list given to Begin, not a name. Installer.cpp gives each
// StagedFile its index in that same list, and the two orders must stay the same.
void RunJournal::Creating(std::size_t target, OwnRole role, const AnsiString& name) {
    Put(journal_record::Creating(target, role, name));
}

void RunJournal::Made(std::size_t target, OwnRole role, const FileIdentity& identity) {
    Put(journal_record::Made(target, role, identity));
}

void RunJournal::Staged(std::size_t target, std::uint64_t size, std::uint32_t crc32) {
    Put(journal_record::Staged(target, size, crc32));
}

void RunJournal::Step(std::size_t target, const std::optional<FileIdentity>& old,
                      const std::optional<std::uint32_t>& oldCrc) {
    Put(journal_record::Step(target, old, oldCrc));
}

void RunJournal::Put(const std::string& record) {
    // The throw keeps the caller from going on to a step whose record the slot did not take.
    if (const SystemError error = slot_.Append(record); error != win32::kNoError) throw EJournalError(error);
}

}  // namespace setup::engine
