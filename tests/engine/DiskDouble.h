// The real disk and the real journals with every call of the seam passing through one place, for
// the test disks that make calls fail (FaultyDisk) or stop the program at one (StoppingDisk).
//
// Each call comes to Intercept with its kind and two ways to do it: real, which does it on the
// real disk, and partial, which does only what a call cut off half-way leaves (a write of half the
// bytes; ReplaceFile's first rename alone, the old file moved to the backup's name). What Intercept
// returns is the call's answer.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "engine/FileSystem.h"
#include "engine/JournalStore.h"

namespace setup::engine::test {

class DiskDouble : public FileSystem, private JournalStore {
public:
    enum class Op {
        OpenFolder,
        Check,
        CreateNew,
        Write,
        Flush,
        Close,
        Identify,
        Replace,
        Open,  // OpenExisting
        Rename,
        Delete,
        ReadBack,  // OpenReadBack
        Read,
        FlushFolder,
        FreeSpace,
        HoldJournal,
        ReadJournal,
        AppendJournal,
        RewriteJournal,
        RemoveJournal,
        Count
    };
    struct Call {
        Op op;
        const AnsiString& name;  // the file's name, or the folder's path or key
        const std::function<SystemError()>& real;
        const std::function<SystemError()>& partial;  // none for calls that cannot be cut in two
    };

    SystemError OpenFolder(const AnsiString& path, std::unique_ptr<Folder>& folder) override {
        std::unique_ptr<Folder> inner;
        const SystemError error = Do(Op::OpenFolder, path, [&] { return disk_.OpenFolder(path, inner); });
        if (error == win32::kNoError && inner) folder = std::make_unique<FolderDouble>(std::move(inner), *this);
        return error;
    }
    JournalStore& Journals() override { return *this; }
    void Pause(unsigned) override {}

protected:
    DiskDouble() : disk_(DiskFileSystem()) {}
    // Over another disk double: its calls, as this one passes them on.
    explicit DiskDouble(FileSystem& inner) : disk_(inner) {}
    virtual SystemError Intercept(const Call& call) { return call.real(); }
    // Whether a rename keeps a file's number on this disk.
    virtual bool RenamesKeepNumbers(const Folder& inner) const { return inner.RenamesKeepNumbers(); }
    // Each identity this disk gives out, as it gives it; and each file a rename or replacement
    // moved, by the identity the disk below gives it.
    virtual void OnIdentify(FileIdentity& /*identity*/) {}
    virtual void OnMoved(const FileIdentity& /*below*/) {}
    // After a FreeSpace that succeeded: the figures as this disk reports them.
    virtual void OnFreeSpace(const AnsiString& /*folder*/, std::uint64_t& /*freeBytes*/, AnsiString& /*volume*/) {}
    // Each reader the read-back gets, as this disk gives it.
    virtual std::unique_ptr<FileReader> OnReadBack(std::unique_ptr<FileReader> reader) { return reader; }
    AnsiString NewToken() override { return disk_.Journals().NewToken(); }

private:
    SystemError Identified(SystemError error, FileIdentity& identity) {
        if (error == win32::kNoError) OnIdentify(identity);
        return error;
    }

    SystemError Do(Op op, const AnsiString& name, const std::function<SystemError()>& real,
                   const std::function<SystemError()>& partial = nullptr) {
        return Intercept({op, name, real, partial});
    }

    // A handle of the disk below, its name, and this disk, which sees each of its calls.
    template <class Handle>
    class Wrapped : public Handle {
    public:
        Wrapped(std::unique_ptr<Handle> inner, AnsiString name, DiskDouble& disk)
            : file_(std::move(inner)), name_(std::move(name)), disk_(disk) {}
        SystemError Identify(FileIdentity& identity) override {
            return disk_.Do(Op::Identify, name_, [&] { return disk_.Identified(file_->Identify(identity), identity); });
        }

    protected:
        std::unique_ptr<Handle> file_;
        AnsiString name_;
        DiskDouble& disk_;
    };

    class File final : public Wrapped<NewFile> {
    public:
        using Wrapped::Wrapped;
        SystemError Write(const std::uint8_t* bytes, std::size_t count) override {
            return disk_.Do(
                Op::Write, name_, [&] { return file_->Write(bytes, count); },
                [&] { return file_->Write(bytes, count / 2); });
        }
        SystemError Flush() override {
            return disk_.Do(Op::Flush, name_, [&] { return file_->Flush(); });
        }
        // The handle is closed whatever the answer, as a failing CloseHandle leaves it.
        SystemError Close() override {
            const SystemError closed = file_->Close();
            return disk_.Do(Op::Close, name_, [&] { return closed; });
        }
    };

    class Existing final : public Wrapped<ExistingFile> {
    public:
        using Wrapped::Wrapped;
        SystemError RenameTo(const AnsiString& name) override {
            return disk_.Do(Op::Rename, name_, [&] {
                const SystemError error = file_->RenameTo(name);
                FileIdentity below;
                if (error == win32::kNoError && file_->Identify(below) == win32::kNoError) disk_.OnMoved(below);
                return error;
            });
        }
        SystemError Delete() override {
            return disk_.Do(Op::Delete, name_, [&] { return file_->Delete(); });
        }
        SystemError Checksum(std::uint32_t& crc32) override {
            return disk_.Do(Op::Read, name_, [&] { return file_->Checksum(crc32); });
        }
    };

    class Reader final : public Wrapped<FileReader> {
    public:
        using Wrapped::Wrapped;
        SystemError Read(std::uint64_t size, const std::uint8_t*& bytes, std::size_t& count) override {
            return disk_.Do(Op::Read, name_, [&] { return file_->Read(size, bytes, count); });
        }
    };

    class FolderDouble final : public Folder {
    public:
        FolderDouble(std::unique_ptr<Folder> inner, DiskDouble& disk)
            : Folder(inner->Path(), inner->Key(), disk.RenamesKeepNumbers(*inner)),
              inner_(std::move(inner)),
              disk_(disk) {}
        SystemError CheckReplaceable(const AnsiString& name) override {
            return disk_.Do(Op::Check, name, [&] { return inner_->CheckReplaceable(name); });
        }
        SystemError CreateNew(const AnsiString& name, std::unique_ptr<NewFile>& file) override {
            std::unique_ptr<NewFile> inner;
            const SystemError error = disk_.Do(Op::CreateNew, name, [&] { return inner_->CreateNew(name, inner); });
            if (error == win32::kNoError && inner) file = std::make_unique<File>(std::move(inner), name, disk_);
            return error;
        }
        SystemError Replace(const AnsiString& target, const AnsiString& replacement,
                            const AnsiString& backup) override {
            return disk_.Do(
                Op::Replace, target,
                [&] {
                    const SystemError error = inner_->Replace(target, replacement, backup);
                    if (error == win32::kNoError) Moved({target, backup});
                    return error;
                },
                [&] {
                    const SystemError error = OldFileToBackup(target, backup);
                    if (error == win32::kNoError) Moved({backup});
                    return error;
                });
        }
        SystemError OpenExisting(const AnsiString& name, std::unique_ptr<ExistingFile>& file) override {
            std::unique_ptr<ExistingFile> inner;
            const SystemError error = disk_.Do(Op::Open, name, [&] { return inner_->OpenExisting(name, inner); });
            if (error == win32::kNoError && inner) file = std::make_unique<Existing>(std::move(inner), name, disk_);
            return error;
        }
        SystemError OpenReadBack(const AnsiString& name, std::unique_ptr<FileReader>& reader) override {
            std::unique_ptr<FileReader> inner;
            const SystemError error = disk_.Do(Op::ReadBack, name, [&] { return inner_->OpenReadBack(name, inner); });
            if (error == win32::kNoError && inner)
                reader = disk_.OnReadBack(std::make_unique<Reader>(std::move(inner), name, disk_));
            return error;
        }
        SystemError Flush() override {
            return disk_.Do(Op::FlushFolder, Path(), [&] { return inner_->Flush(); });
        }
        SystemError FreeSpace(std::uint64_t& freeBytes, AnsiString& volume) override {
            const SystemError error =
                disk_.Do(Op::FreeSpace, Path(), [&] { return inner_->FreeSpace(freeBytes, volume); });
            if (error == win32::kNoError) disk_.OnFreeSpace(Path(), freeBytes, volume);
            return error;
        }

    private:
        void Moved(std::initializer_list<AnsiString> names) {
            for (const auto& name : names) {
                std::unique_ptr<ExistingFile> file;
                FileIdentity below;
                if (inner_->OpenExisting(name, file) == win32::kNoError && file->Identify(below) == win32::kNoError)
                    disk_.OnMoved(below);
            }
        }

        // What ReplaceFile leaves when its second rename fails: the old file under the backup's
        // name, in place of the placeholder.
        SystemError OldFileToBackup(const AnsiString& target, const AnsiString& backup) {
            std::unique_ptr<ExistingFile> placeholder, old;
            if (inner_->OpenExisting(backup, placeholder) == win32::kNoError) placeholder->Delete();
            placeholder.reset();
            if (const SystemError error = inner_->OpenExisting(target, old); error != win32::kNoError) return error;
            return old->RenameTo(backup);
        }

        std::unique_ptr<Folder> inner_;
        DiskDouble& disk_;
    };

    class Slot final : public JournalSlot {
    public:
        Slot(std::unique_ptr<JournalSlot> slot, AnsiString key, DiskDouble& disk)
            : slot_(std::move(slot)), key_(std::move(key)), disk_(disk) {}
        SystemError Read(std::string& bytes) override {
            return disk_.Do(Op::ReadJournal, key_, [&] { return slot_->Read(bytes); });
        }
        SystemError Append(const std::string& bytes) override {
            return disk_.Do(Op::AppendJournal, key_, [&] { return slot_->Append(bytes); });
        }
        SystemError Rewrite(const std::string& bytes) override {
            return disk_.Do(Op::RewriteJournal, key_, [&] { return slot_->Rewrite(bytes); });
        }
        SystemError Remove() override {
            return disk_.Do(Op::RemoveJournal, key_, [&] { return slot_->Remove(); });
        }

    private:
        std::unique_ptr<JournalSlot> slot_;
        AnsiString key_;
        DiskDouble& disk_;
    };

    SystemError Hold(const AnsiString& folderKey, std::unique_ptr<JournalSlot>& slot) override {
        std::unique_ptr<JournalSlot> inner;
        const SystemError error =
            Do(Op::HoldJournal, folderKey, [&] { return disk_.Journals().Hold(folderKey, inner); });
        if (error == win32::kNoError && inner) slot = std::make_unique<Slot>(std::move(inner), folderKey, *this);
        return error;
    }

    FileSystem& disk_;
};

// The real disk as FAT32 and exFAT number files: a rename may give a file a new number (here
// every rename does), so that only its size and content tell it afterwards. One such disk serves
// every run of a test, as the numbers are the disk's.
class RenumberingDisk final : public DiskDouble {
private:
    bool RenamesKeepNumbers(const Folder&) const override { return false; }
    void OnIdentify(FileIdentity& identity) override {
        identity.file += renames_[{identity.volume, identity.file}] << 48;
    }
    void OnMoved(const FileIdentity& below) override { ++renames_[{below.volume, below.file}]; }

    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> renames_;
};

}  // namespace setup::engine::test
