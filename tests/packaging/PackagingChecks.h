// What a shipped SETUP.exe must look like from the outside: which DLLs it may import, the
// exploit mitigations of its header, its manifest and version description, and its size without
// the payloads. Each check returns the problems it found, one readable line each; an empty list
// means the file passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PeImage.h"

namespace setup::pe {

using Problems = std::vector<std::string>;

// Only DLLs that Windows always takes from its own folder (known DLLs), so a DLL of the same name
// placed next to the executable, in the Downloads folder say, is never loaded instead. Delay-loaded
// DLLs count too. comctl32 must come through the manifest, not the import table.
Problems CheckImports(const Image& image);

enum class Arch { X86_64, I686 };

// Machine, GUI subsystem, ASLR with relocations, DEP, 64-bit ASLR on x86_64, no time stamp.
Problems CheckHeader(const Image& image, Arch arch);

// The manifest text: administrator level without UI access, Common Controls 6, the supported-OS
// entries from Vista to 10/11, and no DPI awareness element. When version is given it receives
// the version of the program's own assembly identity.
Problems CheckManifest(std::string_view xml, std::string* version = nullptr);

// Version description: the Japanese strings, as UTF-16 in the file, and version texts that
// match the numbers.
Problems CheckVersionInfo(const VersionInfo& info);

// The embedded manifest and version resource, each checked as above, the same version in both,
// and the resource directory's time stamp.
Problems CheckResources(const Image& image);

// File size minus the RT_RCDATA resources named in payloads, each of which must be there once.
struct SizeReport {
  std::uint64_t fileSize = 0;
  std::uint64_t payloadBytes = 0;
  std::uint64_t withoutPayloads = 0;
  Problems problems;
};
SizeReport CheckSize(const Image& image, std::uint64_t fileSize, std::uint64_t limit,
                     const std::vector<std::string>& payloads);

}  // namespace setup::pe
