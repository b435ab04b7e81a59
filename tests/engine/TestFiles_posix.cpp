/*
 * Carries out the file helpers of TestFiles.h with std::filesystem and a few POSIX calls. Path
 * arguments go through Native first, so tests can write "\" throughout, even joined to the "/"
 * path a TempFolder holds. Setting up and writing throw on failure, while clean-up ignores errors
 * and most other helpers report them by their result.
 */
#include "TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace setup::engine::test {
namespace {

// Turns "/tmp/x\a" into "/tmp/x/a".
std::filesystem::path Native(AnsiString path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto folder = std::filesystem::temp_directory_path() /
                        ("engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // The process number may have been used before, so a folder left by an earlier run is cleared
    // first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    path_ = folder.string();
}

TempFolder::~TempFolder() { RemoveFolder(path_); }

// False also when the folder already exists; the parent must be there.
bool MakeFolder(const AnsiString& path) {
    std::error_code error;
    return std::filesystem::create_directory(Native(path), error);
}

// Errors are dropped because the destructor of TempFolder calls this and must not throw.
void RemoveFolder(const AnsiString& path) {
    std::error_code ignored;
    std::filesystem::remove_all(Native(path), ignored);
}

void WriteBytes(const AnsiString& path, const std::string& bytes) {
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed write, and a failed open too, since the stream then stays
    // in its failed state.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool RemoveFile(const AnsiString& path) { return ::unlink(Native(path).c_str()) == 0; }

bool RenameFile(const AnsiString& from, const AnsiString& to) {
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

std::optional<std::string> ReadBytes(const AnsiString& path) {
    std::ifstream in(Native(path), std::ios::binary);
    if (!in) return std::nullopt;
    // In blocks: a character at a time was a sixth of the crash-point enumeration's time.
    std::string bytes;
    // The last block is usually short: read then fails, but gcount still tells how many bytes
    // arrived.
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::vector<AnsiString> List(const AnsiString& folder) {
    std::vector<AnsiString> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Native(folder), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void SetReadOnly(const AnsiString& path, bool readOnly) { ::chmod(Native(path).c_str(), readOnly ? 0444 : 0644); }

AnsiString CurrentFolder() { return std::filesystem::current_path().string(); }

void SetCurrentFolder(const AnsiString& path) { std::filesystem::current_path(Native(path)); }

}  // namespace setup::engine::test

namespace setup::engine::test {

HeldOpen::HeldOpen(const AnsiString&, bool) {}
HeldOpen::~HeldOpen() = default;

}  // namespace setup::engine::test
