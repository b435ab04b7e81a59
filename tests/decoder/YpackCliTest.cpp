// The ypack command line: exit status, messages, and no partial or stray output on failure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/standin/StandIn.h"
#include "tools/ypack/Packer.h"

namespace setup::ypack {
namespace {

namespace fs = std::filesystem;

// The fixture runs the real ypack program on files in a folder of its own and looks at three
// things after each run: the exit status, the text on standard error and the names left in the
// folder.
class YpackCli : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run side by side apart.
        dir_ = fs::temp_directory_path() / ("ypack-cli-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run whose process id comes round again may have left files here, and Files()
        // would count them.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs ypack with these arguments; returns its exit status, keeps its standard error.
    int Run(const std::string& args) {
        // The shell splits args at spaces, so one string carries the command and its paths, and
        // Run("") passes no argument at all.
        const std::string command = std::string(SETUP_YPACK) + " " + args + " 2>" + Path("stderr.txt");
        const int status = std::system(command.c_str());
        std::ifstream err(Path("stderr.txt"));
        // assign replaces the old text, so stderr_ speaks for the latest run only.
        stderr_.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        // Removed before returning, or the capture file would show up in Files() as stray output.
        fs::remove(Path("stderr.txt"));
        // -1 for a run that did not exit normally matches none of the expected statuses 0, 1 and
        // 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves
    // that it exists.
    std::vector<std::uint8_t> Read(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the folder, to see that a failure left nothing behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order; sorting lets tests compare with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string stderr_;
};

TEST_F(YpackCli, PackUnpackTestRoundTrip) {
    const auto data = standin::MakeStandIn("GRA3");
    Write("in", data);
    ASSERT_EQ(Run("pack " + Path("in") + " " + Path("c.yp")), 0) << stderr_;
    // Packing the same data in-process must give the same bytes, which ties the command line to
    // the library.
    EXPECT_EQ(Read("c.yp"), Pack(data));
    ASSERT_EQ(Run("unpack " + Path("c.yp") + " " + Path("out")), 0) << stderr_;
    EXPECT_EQ(Read("out"), data);
    EXPECT_EQ(Run("test " + Path("c.yp")), 0);
    EXPECT_EQ(stderr_, "");  // silent when sound, like gzip -t
    EXPECT_EQ(Files(), (std::vector<std::string>{"c.yp", "in", "out"}));
}

TEST_F(YpackCli, FailuresLeaveNoOutputAndKeepAnExistingOne) {
    const auto container = Pack(standin::MakeStandIn("GRA3"));
    auto damaged = container;
    damaged[20] ^= 0x01;  // a flag or item byte: consumption changes or content does
    auto cut = container;
    // The header still gives the full length. For a container of 108 bytes it says 100 after the
    // 8-byte header, while the cut file holds 99.
    cut.resize(cut.size() - 1);
    Write("cut.yp", cut);
    Write("bad-magic.yp", [&] {
        auto c = container;
        c[1] = 'Q';
        return c;
    }());
    // A header's worth of bytes: enough to read the magic, so its fault is the magic's.
    Write("header-only.yp", {'Y', 'Q', 0, 0, 0, 0, 0, 0});
    fs::create_directory(Path("folder"));
    { std::ofstream big(Path("big")); }
    fs::resize_file(Path("big"), kMaxDecodedSize + 1);  // sparse: one byte over the limit

    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"pack " + Path("missing") + " " + Path("out"), "missing"},
        {"pack " + Path("folder") + " " + Path("out"), "folder"},
        {"pack " + Path("big") + " " + Path("out"), "16777215"},
        {"unpack " + Path("cut.yp") + " " + Path("out"), "cut.yp"},
        {"test " + Path("cut.yp"), Path("cut.yp") + ": header gives " + std::to_string(container.size() - 8) +
                                       " bytes of token stream, the file holds " + std::to_string(cut.size() - 8)},
        {"unpack " + Path("bad-magic.yp") + " " + Path("out"), "magic"},
        {"unpack " + Path("missing.yp") + " " + Path("out"), "missing.yp"},
        {"unpack " + Path("header-only.yp") + " " + Path("out"), "magic"},
        {"test " + Path("header-only.yp"), Path("header-only.yp") + ": not a container (magic is not \"YP\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Written afresh for each case, so one that spoils it cannot affect the next. The "test"
        // cases name no output, and it must survive them too.
        Write("out", {'o', 'l', 'd'});
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(stderr_.find(c.says), std::string::npos) << stderr_;
        EXPECT_EQ(Read("out"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // Exact names, so a temporary or partial file left by a failed run fails here; "out" is
        // listed because the loop wrote it.
        EXPECT_EQ(Files(),
                  (std::vector<std::string>{"bad-magic.yp", "big", "cut.yp", "folder", "header-only.yp", "out"}));
    }
}

TEST_F(YpackCli, TestNamesEachBadFileAndFailsOverall) {
    const auto container = Pack(standin::MakeStandIn("GRA3"));
    Write("good.yp", container);
    auto longer = container;
    // One byte past the end of an otherwise good container is enough to be refused.
    longer.push_back(0);
    Write("long.yp", longer);
    // The bad file stands between two good ones: a later success must not reset the status to 0.
    EXPECT_EQ(Run("test " + Path("good.yp") + " " + Path("long.yp") + " " + Path("good.yp")), 1);
    EXPECT_NE(stderr_.find("long.yp"), std::string::npos);
    EXPECT_EQ(stderr_.find("good.yp"), std::string::npos) << stderr_;
}

// Status 2 sets a wrong command line apart from status 1, which a file that fails gives.
TEST_F(YpackCli, UsageErrors) {
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("pack onlyone"), 2);
    EXPECT_EQ(Run("test"), 2);
    EXPECT_EQ(Run("squeeze a b"), 2);
    // Checks the message of the unknown command only, the last of the four runs.
    EXPECT_NE(stderr_.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace setup::ypack
