// ypack: packs files into payload containers and checks them, for release engineers.
//
//   ypack pack IN OUT      smallest container for IN
//   ypack unpack IN OUT    decoded content of container IN
//   ypack test FILE...     checks containers like `gzip -t`: silent when all are sound
//   ypack info FILE...     one line per sound container: name, decoded size, CRC-32 of the content
//
// Exit status 0 on success, 1 when any input fails, 2 on a usage error. Outputs are written to a
// temporary file beside OUT and renamed over it only when complete, so a failure never leaves a
// partial OUT.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Crc32.h"
#include "tools/ypack/Packer.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using setup::ypack::Error;

std::vector<std::uint8_t> ReadFile(const std::string& path, std::size_t limit) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw Error(path + ": is a folder");
    const auto size = fs::file_size(path, ec);
    if (ec) throw Error(path + ": cannot read: " + ec.message());
    if (size > limit)
        throw Error(path + ": " + std::to_string(size) + " bytes; a container holds at most " + std::to_string(limit));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw Error(path + ": read error");
    return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temp = path + ".ypack-" + std::to_string(getpid()) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw Error(path + ": cannot create " + temp + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw Error(path + ": write error");
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw Error(path + ": cannot replace: " + ec.message());
    }
}

// A container as big as the format allows: the largest token stream plus the header.
constexpr std::size_t kMaxContainer = setup::engine::kHeaderSize + setup::ypack::kMaxPackedSize;

// step(), with the name of the file it works on put before the message of its Error.
template <typename Step>
auto OnFile(const std::string& path, Step step) {
    try {
        return step();
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
}

int Usage() {
    std::cerr << "usage: ypack pack IN OUT\n"
                 "       ypack unpack IN OUT\n"
                 "       ypack test FILE...\n"
                 "       ypack info FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    try {
        if (command == "pack" && args.size() == 3) {
            const auto data = ReadFile(args[1], setup::ypack::kMaxDecodedSize);
            WriteFileAtomically(args[2], OnFile(args[1], [&] { return setup::ypack::Pack(data); }));
            return 0;
        }
        if (command == "unpack" && args.size() == 3) {
            const auto container = ReadFile(args[1], kMaxContainer);
            WriteFileAtomically(args[2], OnFile(args[1], [&] { return setup::ypack::Unpack(container); }));
            return 0;
        }
        if ((command == "test" || command == "info") && args.size() >= 2) {
            int status = 0;
            for (std::size_t i = 1; i < args.size(); ++i) {
                try {
                    const auto container = ReadFile(args[i], kMaxContainer);
                    const auto data = OnFile(args[i], [&] { return setup::ypack::Unpack(container); });
                    if (command == "info") {
                        char crc[16];
                        std::snprintf(crc, sizeof crc, "0x%08x",
                                      static_cast<unsigned>(setup::engine::Crc32(data.data(), data.size())));
                        std::cout << args[i] << ' ' << data.size() << ' ' << crc << '\n';
                    }
                } catch (const Error& e) {
                    std::cerr << "ypack: " << e.what() << '\n';
                    status = 1;
                }
            }
            return status;
        }
        return Usage();
    } catch (const Error& e) {
        std::cerr << "ypack: " << e.what() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "ypack: out of memory\n";
        return 1;
    }
}
