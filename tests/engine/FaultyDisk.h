// The real disk with chosen calls made to fail: the n-th call of an operation (counted from 1
// over the disk's whole life) fails without doing anything, or, for a write, writes half and
// stops as on a full disk. A table of such faults drives the failure tests of saving files.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/FileSaver.h"

namespace setup::engine::test {

class FaultyDisk final : public FileSystem {
public:
    enum class Op { CreateNew, Write, Flush, Close, Replace, MoveNew, MoveBack, Copy, Remove };
    using Fault = std::pair<Op, int>;

    explicit FaultyDisk(std::set<Fault> faults = {}) : faults_(std::move(faults)) {}

    bool MayReplace(const AnsiString& path) override { return disk_.MayReplace(path); }
    bool Exists(const AnsiString& path) override { return disk_.Exists(path); }
    Created CreateNew(const AnsiString& path, std::unique_ptr<NewFile>& file) override {
        if (Fails(Op::CreateNew)) return Created::Failed;
        const Created created = disk_.CreateNew(path, file);
        if (created == Created::Ok) file = std::make_unique<FaultyFile>(std::move(file), *this);
        return created;
    }
    bool Replace(const AnsiString& target, const AnsiString& replacement, const AnsiString& backup) override {
        return !Fails(Op::Replace) && disk_.Replace(target, replacement, backup);
    }
    bool Move(const AnsiString& from, const AnsiString& to, bool replaceExisting) override {
        return !Fails(replaceExisting ? Op::MoveBack : Op::MoveNew) && disk_.Move(from, to, replaceExisting);
    }
    bool Copy(const AnsiString& from, const AnsiString& to) override {
        return !Fails(Op::Copy) && disk_.Copy(from, to);
    }
    bool Remove(const AnsiString& path) override { return !Fails(Op::Remove) && disk_.Remove(path); }

private:
    class FaultyFile final : public NewFile {
    public:
        FaultyFile(std::unique_ptr<NewFile> file, FaultyDisk& disk) : file_(std::move(file)), disk_(disk) {}
        std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
            return file_->Write(bytes, disk_.Fails(Op::Write) ? count / 2 : count);
        }
        bool Flush() override { return file_->Flush() && !disk_.Fails(Op::Flush); }
        bool Close() override { return file_->Close() && !disk_.Fails(Op::Close); }

    private:
        std::unique_ptr<NewFile> file_;
        FaultyDisk& disk_;
    };

    bool Fails(Op op) { return faults_.count({op, ++calls_[static_cast<int>(op)]}) != 0; }

    FileSystem& disk_ = DiskFileSystem();
    std::set<Fault> faults_;
    int calls_[9] = {};
};

}  // namespace setup::engine::test
