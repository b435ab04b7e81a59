// pe_check: the packaging checks of SETUP.exe, run on the build machine.
//   pe_check imports FILE
//   pe_check header FILE x86_64|i686
//   pe_check resources FILE
//   pe_check size FILE LIMIT|none PAYLOAD...
// Prints what it read and each problem found; exit code 0 when there is none, 1 otherwise,
// 2 when the file cannot be read or parsed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PackagingChecks.h"

using namespace setup::pe;

namespace {

// Returns the exit code, so main can end with it directly. Wrong arguments share code 2 with
// unreadable files.
int Usage() {
  std::fprintf(stderr,
               "usage: pe_check imports FILE | header FILE x86_64|i686 | resources FILE |\n"
               "       size FILE LIMIT|none PAYLOAD...\n");
  return 2;
}

// Turns a problem list into output and the exit code: 0 for an empty list, 1 otherwise.
int Report(const char* check, const std::string& file, const Problems& problems) {
  for (const std::string& p : problems) {
    std::printf("%s: %s: %s\n", file.c_str(), check, p.c_str());
  }
  if (problems.empty()) {
    std::printf("%s: %s: ok\n", file.c_str(), check);
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return Usage();
  }
  const std::string check = argv[1];
  const std::string path = argv[2];
  // Binary mode prevents newline translation, which would change the bytes and the file size on
  // Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pe_check: cannot open %s\n", path.c_str());
    return 2;
  }
  // Stream buffer iterators deliver every byte, white space included. The extra parentheses keep
  // the line from being read as a function declaration. The vector must outlive image, whose
  // resource data refers to it.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  Image image;
  try {
    // The file is parsed before the check name is looked at, so a damaged file ends with 2
    // whichever check was requested.
    image = Parse(bytes);
  } catch (const PeFormatError& e) {
    std::fprintf(stderr, "pe_check: %s: %s\n", path.c_str(), e.what());
    return 2;
  }

  // The argument count must fit exactly; surplus arguments fall through to the usage text at the
  // end.
  if (check == "imports" && argc == 3) {
    for (const std::string& dll : image.imports) {
      std::printf("import %s\n", dll.c_str());
    }
    for (const std::string& dll : image.delayImports) {
      std::printf("delay-load %s\n", dll.c_str());
    }
    return Report("imports", path, CheckImports(image));
  }
  if (check == "header" && argc == 4) {
    const std::string arch = argv[3];
    if (arch != "x86_64" && arch != "i686") {
      return Usage();
    }
    std::printf("machine 0x%X, DllCharacteristics 0x%X, %u relocation blocks, time stamp 0x%X\n",
                image.machine, image.dllCharacteristics, image.relocationBlocks,
                image.timeDateStamp);
    return Report("header", path,
                  CheckHeader(image, arch == "x86_64" ? Arch::X86_64 : Arch::I686));
  }
  if (check == "resources" && argc == 3) {
    for (const Resource& r : image.resources) {
      std::printf("resource %s %s lang 0x%04X: %zu bytes\n", r.type.ToString().c_str(),
                  r.name.ToString().c_str(), r.language, r.data.size());
    }
    return Report("resources", path, CheckResources(image));
  }
  // Payload names are optional, and without them the whole file counts against the limit.
  if (check == "size" && argc >= 4) {
    // "none": only the figures, for a build that has no size limit of its own.
    unsigned long long limit = ~0ull;
    if (std::string(argv[3]) != "none") {
      char* end = nullptr;
      limit = std::strtoull(argv[3], &end, 10);
      // Rejects text without a number and numbers with something behind them, such as "10MB".
      if (end == argv[3] || *end != '\0') {
        return Usage();
      }
    }
    const std::vector<std::string> payloads(argv + 4, argv + argc);
    // The size is that of the bytes read, so the file is not queried again.
    const SizeReport report = CheckSize(image, bytes.size(), limit, payloads);
    std::printf("file %llu bytes, payloads %llu bytes, without payloads %llu bytes",
                static_cast<unsigned long long>(report.fileSize),
                static_cast<unsigned long long>(report.payloadBytes),
                static_cast<unsigned long long>(report.withoutPayloads));
    // The largest value stands for "none", and no size can exceed it, so CheckSize needs no
    // special case.
    if (limit != ~0ull) {
      std::printf(" (limit %llu)", limit);
    }
    std::printf("\n");
    return Report("size", path, report.problems);
  }
  // Reached for an unknown check name or a wrong number of arguments.
  return Usage();
}
