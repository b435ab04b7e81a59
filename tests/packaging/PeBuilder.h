// Builds small, well-formed PE files in memory for the reader's tests: one section holding the
// resource tree, the import and delay-import directories and the relocations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup::pe::testing {

using ByteVector = std::vector<std::uint8_t>;

struct ResourceSpec {
  std::uint16_t typeId = 0;
  std::u16string typeName;  // used instead of typeId when not empty
  std::uint16_t nameId = 0;
  std::u16string name;      // used instead of nameId when not empty
  std::uint16_t language = 0x0411;
  ByteVector data;
};

struct PeSpec {
  bool pe32Plus = true;
  std::uint16_t machine = 0x8664;
  std::uint16_t characteristics = 0x0022;  // executable, large address aware
  std::uint16_t subsystem = 2;
  std::uint16_t dllCharacteristics = 0x0160;
  std::uint32_t timeDateStamp = 0;
  std::vector<std::string> imports = {"KERNEL32.dll", "USER32.dll", "msvcrt.dll"};
  std::vector<std::string> delayImports;
  bool relocations = true;
  std::vector<ResourceSpec> resources;
};

ByteVector BuildPe(const PeSpec& spec);

// A VS_VERSIONINFO resource with the given numbers, one string table and translations.
struct VersionSpec {
  std::uint16_t fileVersion[4] = {1, 0, 0, 0};
  std::uint16_t productVersion[4] = {1, 0, 0, 0};
  std::u16string tableKey = u"041104B0";
  std::vector<std::pair<std::u16string, std::u16string>> strings;
  std::vector<std::uint32_t> translations = {0x04B00411};
};

ByteVector BuildVersionInfo(const VersionSpec& spec);

}  // namespace setup::pe::testing
