// make_standins: writes the stand-in payloads of the update set (resources/payloads/manifest.txt).
//
//   make_standins OUTDIR          NAME.yp for each payload and manifest.txt with their sizes and
//                                 CRC-32s: what the build embeds without the game data
//   make_standins --raw OUTDIR    the decoded files, under their target names
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Crc32.h"
#include "tools/standin/StandIn.h"
#include "tools/ypack/Packer.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::cerr << "make_standins: cannot write " << path << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool raw = argc == 3 && std::string(argv[1]) == "--raw";
    if (argc != 2 && !raw) {
        std::cerr << "usage: make_standins [--raw] OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[argc - 1];
    // The update set's lines with the CRC-32s of what was made: the manifest the build embeds from.
    std::string manifest =
        "# Made by make_standins: the stand-ins of resources/payloads/manifest.txt, in the order they\n"
        "# are installed: resource, target file, decoded size, CRC-32 of the decoded bytes.\n";
    for (const auto& s : setup::standin::kStandIns) {
        std::vector<std::uint8_t> data;
        try {
            data = setup::standin::MakeStandIn(s.resourceName);
        } catch (const std::invalid_argument& e) {
            std::cerr << "make_standins: " << e.what() << '\n';
            return 1;
        }
        if (raw) {
            if (!Write(dir + "/" + s.fileName, data)) return 1;
            continue;
        }
        if (!Write(dir + "/" + s.resourceName + ".yp", setup::ypack::Pack(data))) return 1;
        char line[128];
        std::snprintf(line, sizeof line, "%s %s %zu 0x%08x\n", s.resourceName, s.fileName, data.size(),
                      static_cast<unsigned>(setup::engine::Crc32(data.data(), data.size())));
        manifest += line;
    }
    if (!raw) {
        std::ofstream out(dir + "/manifest.txt", std::ios::trunc);
        out << manifest;
        if (!out) {
            std::cerr << "make_standins: cannot write " << dir << "/manifest.txt\n";
            return 1;
        }
    }
    return 0;
}
