// A reader of Windows executables (PE32 and PE32+) for the packaging checks. It runs on the build
// machine, so it needs no Windows headers and no Wine, and it reads the i686 build as well as the
// x86_64 one.
//
// Contract: Parse takes any bytes. Every offset, size and count read from the file is checked
// against the bytes that are there before it is used, so a truncated or damaged file gives a
// PeFormatError and never a read outside the buffer. Everything the checks use is read in Parse,
// so one call covers every path through the reader.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace setup::pe {

class PeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

// FileHeader.Characteristics
constexpr std::uint16_t kFileRelocsStripped = 0x0001;

// OptionalHeader.DllCharacteristics
constexpr std::uint16_t kHighEntropyVa = 0x0020;
constexpr std::uint16_t kDynamicBase = 0x0040;
constexpr std::uint16_t kNxCompat = 0x0100;

constexpr std::uint16_t kSubsystemGui = 2;

// Data directory indexes.
enum Directory : unsigned {
  kDirImport = 1,
  kDirResource = 2,
  kDirBaseReloc = 5,
  kDirDelayImport = 13,
};

constexpr std::uint16_t kRtRcdata = 10;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;

struct Section {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
};

struct DataDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

// A resource type or name: a number, or a string (UTF-8 here, UTF-16 in the file).
struct ResourceKey {
  std::uint16_t id = 0;
  std::string name;  // empty for a numbered key

  bool IsId(std::uint16_t wanted) const { return name.empty() && id == wanted; }
  bool IsName(const std::string& wanted) const { return !name.empty() && name == wanted; }
  std::string ToString() const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  std::span<const std::uint8_t> data;  // inside the parsed file's bytes
};

struct Image {
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  std::uint32_t timeDateStamp = 0;
  bool pe32Plus = false;
  std::uint64_t imageBase = 0;
  std::uint16_t subsystem = 0;
  std::uint16_t dllCharacteristics = 0;
  std::vector<DataDirectory> directories;
  std::vector<Section> sections;

  std::vector<std::string> imports;       // DLL names as written in the import directory
  std::vector<std::string> delayImports;  // DLL names of the delay-load directory
  std::uint32_t relocationBlocks = 0;     // blocks of the base relocation directory
  std::uint32_t resourceTimeDateStamp = 0;  // of the root resource directory
  std::vector<Resource> resources;

  DataDirectory Dir(unsigned index) const;
  // Resources of the given type and name; empty when there is none.
  std::vector<const Resource*> Find(const ResourceKey& type, const ResourceKey& name) const;
};

// Parses a whole executable file. The returned Image refers into file, which must outlive it.
Image Parse(std::span<const std::uint8_t> file);

// The fixed part and the strings of a VS_VERSIONINFO resource.
struct VersionInfo {
  std::uint16_t fileVersion[4] = {};
  std::uint16_t productVersion[4] = {};
  struct Table {
    std::string key;  // language and code page, e.g. "041104B0"
    std::vector<std::pair<std::string, std::string>> strings;  // UTF-8
  };
  std::vector<Table> tables;
  std::vector<std::uint32_t> translations;  // language in the low word, code page in the high word
};

VersionInfo ParseVersionInfo(std::span<const std::uint8_t> data);

// UTF-16LE code units to UTF-8; a lone surrogate is a PeFormatError.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace setup::pe
