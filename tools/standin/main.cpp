// make_standins: writes the stand-in payloads.
//
//   make_standins OUTDIR          GRA3.yp, DAT2.yp and manifest.txt, as kept in resources/payloads
//   make_standins --raw OUTDIR    the decoded files, mg_gra3.mbl and mg_data2.mbl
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
    // The names and sizes were read from this file by the build; it is written again with the
    // CRC-32s of what was made.
    std::string manifest =
        "# Payloads embedded in SETUP, in the order they are installed:\n"
        "# resource, target file, decoded size, CRC-32 of the decoded bytes.\n"
        "# Stand-ins of these sizes, made by tools/standin; the build reads this file.\n";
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
