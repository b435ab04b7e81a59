#include "engine/FileSaver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestFiles.h"
#include "toolkit/Exception.h"

namespace setup::engine {
namespace {

using test::TempFolder;

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// The real disk with one step made to fail.
class FaultyDisk final : public FileSystem {
public:
    enum class Fault { None, ShortWrite, FailedFlush, FailedClose, FailedReplace };
    explicit FaultyDisk(Fault fault) : fault_(fault) {}

    bool MayReplace(const AnsiString& path) override { return disk_.MayReplace(path); }
    std::unique_ptr<NewFile> Create(const AnsiString& path) override {
        auto file = disk_.Create(path);
        if (!file) return nullptr;
        return std::make_unique<FaultyFile>(std::move(file), fault_);
    }
    bool Replace(const AnsiString& from, const AnsiString& to) override {
        return fault_ != Fault::FailedReplace && disk_.Replace(from, to);
    }
    void Remove(const AnsiString& path) override { disk_.Remove(path); }

private:
    class FaultyFile final : public NewFile {
    public:
        FaultyFile(std::unique_ptr<NewFile> file, Fault fault) : file_(std::move(file)), fault_(fault) {}
        // A full disk takes the first part and refuses the rest.
        std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
            return file_->Write(bytes, fault_ == Fault::ShortWrite ? count / 2 : count);
        }
        bool Flush() override { return file_->Flush() && fault_ != Fault::FailedFlush; }
        bool Close() override { return file_->Close() && fault_ != Fault::FailedClose; }

    private:
        std::unique_ptr<NewFile> file_;
        Fault fault_;
    };

    FileSystem& disk_ = DiskFileSystem();
    Fault fault_;
};

TEST(SaveFile, CreatesOrReplacesWithExactlyTheNewBytes) {
    const std::string content = Pattern(100000, 1);
    struct Case { const char* what; std::optional<std::string> old; };
    const Case cases[] = {
        {"no file yet", std::nullopt},
        {"longer file", Pattern(300000, 2)},
        {"shorter file", Pattern(10, 3)},
        {"empty file", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const AnsiString target = folder / "mg_gra3.mbl";
        if (c.old) test::WriteBytes(target, *c.old);
        SaveFile(target, Bytes(content), content.size());
        EXPECT_TRUE(test::FileHolds(target, content));
        EXPECT_EQ(test::List(folder.Path()), std::vector<AnsiString>{"mg_gra3.mbl"});
    }
}

TEST(SaveFile, EmptyContentMakesAnEmptyFile) {
    TempFolder folder;
    test::WriteBytes(folder / "f", "old");
    SaveFile(folder / "f", nullptr, 0);
    EXPECT_TRUE(test::FileHolds(folder / "f", ""));
}

// Every failure: the right exception, the old file byte for byte, and no temporary file left.
TEST(SaveFile, FailureLeavesTheOldFileAndNoTemporaryFile) {
    enum class Expect { CreateError, WriteError };
    struct Case {
        const char* what;
        std::function<AnsiString(TempFolder&)> target;  // arranges the folder, gives the target
        FaultyDisk::Fault fault;
        Expect expect;
        bool windowsOnly = false;
    };
    static std::vector<std::unique_ptr<test::HeldOpen>> holders;
    const auto existing = [](TempFolder& f) { return f / "mg_data2.mbl"; };
    const Case cases[] = {
        {"folder missing", [](TempFolder& f) { return f.Path() + "\\gone\\mg_data2.mbl"; }, FaultyDisk::Fault::None,
         Expect::CreateError},
        {"read-only target",
         [&](TempFolder& f) {
             test::SetReadOnly(existing(f), true);
             return existing(f);
         },
         FaultyDisk::Fault::None, Expect::CreateError},
        {"target is a folder",
         [](TempFolder& f) {
             test::MakeFolder(f / "sub");
             return f / "sub";
         },
         FaultyDisk::Fault::None, Expect::CreateError},
        {"target open without sharing in this process",
         [&](TempFolder& f) {
             holders.push_back(std::make_unique<test::HeldOpen>(existing(f), false));
             return existing(f);
         },
         FaultyDisk::Fault::None, Expect::CreateError, true},
        {"target open without sharing in another process",
         [&](TempFolder& f) {
             holders.push_back(std::make_unique<test::HeldOpen>(existing(f), true));
             return existing(f);
         },
         FaultyDisk::Fault::None, Expect::CreateError, true},
        {"replacement refused", existing, FaultyDisk::Fault::FailedReplace, Expect::CreateError},
        {"short write", existing, FaultyDisk::Fault::ShortWrite, Expect::WriteError},
        {"flush fails", existing, FaultyDisk::Fault::FailedFlush, Expect::WriteError},
        {"close fails", existing, FaultyDisk::Fault::FailedClose, Expect::WriteError},
    };
    const std::string old = Pattern(70000, 4);
    const std::string content = Pattern(100000, 5);
    for (const auto& c : cases) {
#ifndef _WIN32
        if (c.windowsOnly) continue;
#endif
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::WriteBytes(existing(folder), old);
        const AnsiString target = c.target(folder);
        if (c.windowsOnly) {
            ASSERT_TRUE(holders.back()->Holding());
        }
        const auto before = test::List(folder.Path());

        FaultyDisk disk(c.fault);
        try {
            SaveFile(target, Bytes(content), content.size(), disk);
            ADD_FAILURE() << "no exception";
        } catch (const EWriteError& e) {
            EXPECT_EQ(c.expect, Expect::WriteError);
            EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
        } catch (const EFCreateError& e) {
            EXPECT_EQ(c.expect, Expect::CreateError);
            EXPECT_EQ(e.Message(), "ファイル " + AnsiToUtf8(target) + " を作成できません");
        }
        holders.clear();
        test::SetReadOnly(existing(folder), false);
        EXPECT_TRUE(test::FileHolds(existing(folder), old));
        EXPECT_EQ(test::List(folder.Path()), before);
    }
}

}  // namespace
}  // namespace setup::engine
