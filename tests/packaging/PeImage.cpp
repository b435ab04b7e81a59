#include "PeImage.h"

#include <algorithm>

namespace setup::pe {

namespace {

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void Fail(const std::string& what) { throw PeFormatError(what); }

// Little-endian reads at an offset of a byte range; a read past its end fails instead.
std::uint64_t Read(Bytes b, std::uint64_t off, unsigned width, const char* what) {
  if (off > b.size() || b.size() - off < width) {
    Fail(std::string(what) + " lies outside the data");
  }
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    v |= std::uint64_t{b[off + i]} << (8 * i);
  }
  return v;
}
std::uint16_t U16(Bytes b, std::uint64_t off, const char* what) {
  return static_cast<std::uint16_t>(Read(b, off, 2, what));
}
std::uint32_t U32(Bytes b, std::uint64_t off, const char* what) {
  return static_cast<std::uint32_t>(Read(b, off, 4, what));
}

Bytes Sub(Bytes b, std::uint64_t off, std::uint64_t size, const char* what) {
  if (off > b.size() || b.size() - off < size) {
    Fail(std::string(what) + " lies outside the data");
  }
  return b.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(size));
}

// Maps relative virtual addresses of the image to the file's bytes through the section table.
class AddressMap {
 public:
  AddressMap(Bytes file, const std::vector<Section>& sections) : file_(file), sections_(sections) {}

  // size bytes at rva; they must lie in one section's data in the file.
  Bytes At(std::uint32_t rva, std::uint64_t size, const char* what) const {
    for (const Section& s : sections_) {
      const std::uint64_t start = s.virtualAddress;
      const std::uint64_t span = std::max(s.virtualSize, s.rawSize);
      if (rva < start || rva - start >= span) {
        continue;
      }
      const std::uint64_t inSection = rva - start;
      // The part of the section's raw data that the file really holds.
      std::uint64_t present = 0;
      if (s.rawOffset < file_.size()) {
        present = std::min<std::uint64_t>(s.rawSize, file_.size() - s.rawOffset);
      }
      if (inSection > present || present - inSection < size) {
        Fail(std::string(what) + " runs past the data of section " + s.name);
      }
      return file_.subspan(static_cast<std::size_t>(s.rawOffset + inSection),
                           static_cast<std::size_t>(size));
    }
    Fail(std::string(what) + " has an address outside every section");
  }

  // From rva to the end of its section's data in the file.
  Bytes Rest(std::uint32_t rva, const char* what) const {
    for (const Section& s : sections_) {
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
          s.rawOffset < file_.size()) {
        const std::uint64_t present = std::min<std::uint64_t>(s.rawSize, file_.size() - s.rawOffset);
        const std::uint64_t inSection = rva - s.virtualAddress;
        if (inSection < present) {
          return At(rva, present - inSection, what);
        }
      }
    }
    Fail(std::string(what) + " has an address outside the file data of every section");
  }

  std::string CString(std::uint32_t rva, const char* what) const {
    const Bytes rest = Rest(rva, what);
    constexpr std::size_t kMaxName = 1024;  // DLL names are short; anything longer is damage
    const std::size_t limit = std::min(rest.size(), kMaxName);
    for (std::size_t i = 0; i < limit; ++i) {
      if (rest[i] == 0) {
        return std::string(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    Fail(std::string(what) + " is not terminated");
  }

 private:
  Bytes file_;
  const std::vector<Section>& sections_;
};

constexpr std::size_t kMaxDescriptors = 4096;

std::vector<std::string> ReadImports(const AddressMap& map, DataDirectory dir) {
  std::vector<std::string> names;
  if (dir.rva == 0) {
    return names;
  }
  // IMAGE_IMPORT_DESCRIPTOR, 20 bytes: OriginalFirstThunk, TimeDateStamp, ForwarderChain,
  // Name (RVA of the DLL name), FirstThunk. A descriptor of zeros ends the list.
  for (std::size_t i = 0;; ++i) {
    if (i == kMaxDescriptors) {
      Fail("import directory has no end");
    }
    const Bytes d = map.At(static_cast<std::uint32_t>(dir.rva + i * 20), 20, "import descriptor");
    const std::uint32_t name = U32(d, 12, "import name");
    const std::uint32_t firstThunk = U32(d, 16, "import thunk");
    if (name == 0 && firstThunk == 0) {
      return names;
    }
    names.push_back(map.CString(name, "imported DLL name"));
  }
}

std::vector<std::string> ReadDelayImports(const AddressMap& map, DataDirectory dir,
                                          std::uint64_t imageBase) {
  std::vector<std::string> names;
  if (dir.rva == 0) {
    return names;
  }
  // ImgDelayDescr, 32 bytes: Attributes, DllNameRVA, ... . Bit 0 of Attributes set: the fields are
  // RVAs; clear (old linkers): virtual addresses.
  for (std::size_t i = 0;; ++i) {
    if (i == kMaxDescriptors) {
      Fail("delay import directory has no end");
    }
    const Bytes d = map.At(static_cast<std::uint32_t>(dir.rva + i * 32), 32, "delay descriptor");
    const std::uint32_t attributes = U32(d, 0, "delay attributes");
    const std::uint32_t name = U32(d, 4, "delay name");
    if (name == 0) {
      return names;
    }
    std::uint64_t rva = name;
    if ((attributes & 1) == 0) {
      if (name < imageBase || name - imageBase > 0xFFFFFFFFu) {
        Fail("delay import name address outside the image");
      }
      rva = name - imageBase;
    }
    names.push_back(map.CString(static_cast<std::uint32_t>(rva), "delay-loaded DLL name"));
  }
}

std::uint32_t CountRelocationBlocks(const AddressMap& map, DataDirectory dir) {
  if (dir.rva == 0 || dir.size == 0) {
    return 0;
  }
  // Blocks of: page RVA, block size (header included), then 16-bit entries.
  const Bytes relocs = map.At(dir.rva, dir.size, "base relocation directory");
  std::uint32_t blocks = 0;
  std::uint64_t off = 0;
  while (off < relocs.size()) {
    const std::uint32_t blockSize = U32(relocs, off + 4, "relocation block size");
    if (blockSize < 8 || blockSize % 2 != 0 || blockSize > relocs.size() - off) {
      Fail("relocation block has a bad size");
    }
    off += blockSize;
    ++blocks;
  }
  return blocks;
}

// Resource tree: three levels of IMAGE_RESOURCE_DIRECTORY (type, name, language), each 16 bytes
// (Characteristics, TimeDateStamp, versions, counts of named and numbered entries) followed by
// 8-byte entries (name or id; offset, high bit set for a subdirectory). Offsets are from the start
// of the tree; a leaf is an IMAGE_RESOURCE_DATA_ENTRY whose first field is an RVA.
class ResourceReader {
 public:
  ResourceReader(const AddressMap& map, std::uint32_t rootRva, Image& image)
      : map_(map), root_(rootRva), image_(image) {}

  void Read() {
    image_.resourceTimeDateStamp = U32(Node(0, 16), 4, "resource time stamp");
    Walk(0, 0, {}, {});
  }

 private:
  static constexpr std::uint32_t kHigh = 0x80000000u;
  // Entries of a damaged tree may all point at the same subdirectory; these caps keep such a
  // file from taking billions of steps.
  static constexpr std::size_t kMaxResources = 100000;
  static constexpr std::size_t kMaxDirectories = 100000;

  Bytes Node(std::uint64_t offset, std::uint64_t size) const {
    if (offset > 0xFFFFFFFFu - root_) {
      Fail("resource offset out of range");
    }
    return map_.At(static_cast<std::uint32_t>(root_ + offset), size, "resource directory");
  }

  ResourceKey Key(std::uint32_t field) const {
    ResourceKey key;
    if ((field & kHigh) == 0) {
      if (field > 0xFFFF) {
        Fail("resource id out of range");
      }
      key.id = static_cast<std::uint16_t>(field);
      return key;
    }
    const std::uint32_t offset = field & ~kHigh;
    const std::uint16_t length = U16(Node(offset, 2), 0, "resource name length");
    const Bytes chars = Node(std::uint64_t{offset} + 2, std::uint64_t{length} * 2);
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<char16_t>(U16(chars, i * 2, "resource name")));
    }
    key.name = Utf16ToUtf8(text);
    if (key.name.empty()) {
      Fail("empty resource name");
    }
    return key;
  }

  void Walk(std::uint32_t offset, int level, const ResourceKey& type, const ResourceKey& name) {
    if (++directoriesVisited_ > kMaxDirectories) {
      Fail("too many resource directories");
    }
    const Bytes header = Node(offset, 16);
    const std::uint32_t count =
        std::uint32_t{U16(header, 12, "named entries")} + U16(header, 14, "numbered entries");
    const Bytes entries = Node(std::uint64_t{offset} + 16, std::uint64_t{count} * 8);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t nameField = U32(entries, i * 8, "resource entry name");
      const std::uint32_t target = U32(entries, i * 8 + 4, "resource entry offset");
      const bool isDir = (target & kHigh) != 0;
      if (isDir != (level < 2)) {
        Fail("resource tree is not three levels deep");
      }
      if (level == 0) {
        Walk(target & ~kHigh, 1, Key(nameField), {});
      } else if (level == 1) {
        Walk(target & ~kHigh, 2, type, Key(nameField));
      } else {
        if (image_.resources.size() == kMaxResources) {
          Fail("too many resources");
        }
        const Bytes leaf = Node(target, 16);
        const std::uint32_t dataRva = U32(leaf, 0, "resource data address");
        const std::uint32_t size = U32(leaf, 4, "resource data size");
        Resource r;
        r.type = type;
        r.name = name;
        if (nameField > 0xFFFF) {
          Fail("resource language out of range");
        }
        r.language = static_cast<std::uint16_t>(nameField);
        r.data = map_.At(dataRva, size, "resource data");
        image_.resources.push_back(std::move(r));
      }
    }
  }

  const AddressMap& map_;
  std::uint32_t root_;
  Image& image_;
  std::size_t directoriesVisited_ = 0;
};

}  // namespace

std::string ResourceKey::ToString() const {
  if (!name.empty()) {
    return name;
  }
  std::string text(1, '#');
  return text.append(std::to_string(id));
}

DataDirectory Image::Dir(unsigned index) const {
  return index < directories.size() ? directories[index] : DataDirectory{};
}

std::vector<const Resource*> Image::Find(const ResourceKey& type, const ResourceKey& name) const {
  std::vector<const Resource*> found;
  for (const Resource& r : resources) {
    const bool typeMatches = type.name.empty() ? r.type.IsId(type.id) : r.type.IsName(type.name);
    const bool nameMatches = name.name.empty() ? r.name.IsId(name.id) : r.name.IsName(name.name);
    if (typeMatches && nameMatches) {
      found.push_back(&r);
    }
  }
  return found;
}

Image Parse(std::span<const std::uint8_t> file) {
  Image image;
  // DOS header: "MZ", and at 0x3C the offset of the "PE\0\0" signature.
  if (U16(file, 0, "DOS header") != 0x5A4D) {
    Fail("no MZ signature");
  }
  const std::uint32_t peOffset = U32(file, 0x3C, "PE header offset");
  if (U32(file, peOffset, "PE signature") != 0x00004550) {
    Fail("no PE signature");
  }
  // COFF file header, 20 bytes: Machine, NumberOfSections, TimeDateStamp, PointerToSymbolTable,
  // NumberOfSymbols, SizeOfOptionalHeader, Characteristics.
  const Bytes fileHeader = Sub(file, std::uint64_t{peOffset} + 4, 20, "file header");
  image.machine = U16(fileHeader, 0, "machine");
  const std::uint16_t sectionCount = U16(fileHeader, 2, "section count");
  image.timeDateStamp = U32(fileHeader, 4, "time stamp");
  const std::uint16_t optionalSize = U16(fileHeader, 16, "optional header size");
  image.characteristics = U16(fileHeader, 18, "characteristics");

  // Optional header. PE32 and PE32+ differ in the width of ImageBase and of the stack and heap
  // sizes, so the data directories start at 96 or 112.
  const std::uint64_t optionalOffset = std::uint64_t{peOffset} + 24;
  const Bytes optional = Sub(file, optionalOffset, optionalSize, "optional header");
  const std::uint16_t magic = U16(optional, 0, "optional header magic");
  if (magic != 0x10B && magic != 0x20B) {
    Fail("unknown optional header magic");
  }
  image.pe32Plus = magic == 0x20B;
  image.imageBase = image.pe32Plus ? Read(optional, 24, 8, "image base")
                                   : U32(optional, 28, "image base");
  image.subsystem = U16(optional, 68, "subsystem");
  image.dllCharacteristics = U16(optional, 70, "DLL characteristics");
  const std::uint64_t countOffset = image.pe32Plus ? 108 : 92;
  const std::uint32_t dirCount = U32(optional, countOffset, "data directory count");
  if (dirCount > 16) {
    Fail("too many data directories");
  }
  const Bytes dirs = Sub(optional, countOffset + 4, std::uint64_t{dirCount} * 8, "data directories");
  for (std::uint32_t i = 0; i < dirCount; ++i) {
    image.directories.push_back({U32(dirs, i * 8, "directory"), U32(dirs, i * 8 + 4, "directory")});
  }

  // Section headers, 40 bytes each: Name[8], VirtualSize, VirtualAddress, SizeOfRawData,
  // PointerToRawData, ...
  const Bytes table = Sub(file, optionalOffset + optionalSize, std::uint64_t{sectionCount} * 40,
                          "section table");
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const Bytes h = table.subspan(std::size_t{i} * 40, 40);
    Section s;
    for (std::size_t c = 0; c < 8 && h[c] != 0; ++c) {
      s.name.push_back(static_cast<char>(h[c]));
    }
    s.virtualSize = U32(h, 8, "section size");
    s.virtualAddress = U32(h, 12, "section address");
    s.rawSize = U32(h, 16, "section raw size");
    s.rawOffset = U32(h, 20, "section raw offset");
    image.sections.push_back(std::move(s));
  }

  const AddressMap map(file, image.sections);
  image.imports = ReadImports(map, image.Dir(kDirImport));
  image.delayImports = ReadDelayImports(map, image.Dir(kDirDelayImport), image.imageBase);
  image.relocationBlocks = CountRelocationBlocks(map, image.Dir(kDirBaseReloc));
  if (image.Dir(kDirResource).rva != 0) {
    ResourceReader(map, image.Dir(kDirResource).rva, image).Read();
  }
  return image;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        Fail("lone high surrogate");
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      Fail("lone low surrogate");
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// One node of a version resource:
//   WORD wLength (whole node), WORD wValueLength, WORD wType (1 text, 0 binary),
//   WCHAR szKey[] with its NUL, padding to 4 bytes, Value, padding to 4 bytes, children.
// Offsets are from the start of the resource, which the file keeps 4-byte aligned.
struct VersionNode {
  std::string key;
  std::uint64_t valueStart = 0;
  std::uint16_t valueLength = 0;
  std::uint64_t childrenStart = 0;
  std::uint64_t end = 0;
};

std::uint64_t Align4(std::uint64_t v) { return (v + 3) & ~std::uint64_t{3}; }

// UTF-16 text from off up to a NUL, not beyond limit.
std::string Utf16Z(Bytes b, std::uint64_t off, std::uint64_t limit, std::uint64_t* after) {
  std::u16string text;
  for (std::uint64_t p = off;; p += 2) {
    if (p + 2 > limit) {
      Fail("version text not terminated");
    }
    const std::uint16_t c = U16(b, p, "version text");
    if (c == 0) {
      if (after != nullptr) {
        *after = p + 2;
      }
      return Utf16ToUtf8(text);
    }
    text.push_back(static_cast<char16_t>(c));
  }
}

VersionNode ReadNode(Bytes b, std::uint64_t off, std::uint64_t parentEnd) {
  VersionNode n;
  const std::uint16_t length = U16(b, off, "version node length");
  if (length < 6 || off + length > parentEnd) {
    Fail("version node has a bad length");
  }
  n.end = off + length;
  n.valueLength = U16(b, off + 2, "version value length");
  std::uint64_t afterKey = 0;
  n.key = Utf16Z(b, off + 6, n.end, &afterKey);
  n.valueStart = std::min(Align4(afterKey), n.end);
  return n;
}

// The nodes that follow one another from start up to end.
template <typename F>
void ForEachChild(Bytes b, std::uint64_t start, std::uint64_t end, F&& f) {
  std::uint64_t p = Align4(start);
  while (p < end) {
    const VersionNode child = ReadNode(b, p, end);
    f(child);
    p = Align4(child.end);
  }
}

}  // namespace

VersionInfo ParseVersionInfo(std::span<const std::uint8_t> data) {
  VersionInfo info;
  const VersionNode root = ReadNode(data, 0, data.size());
  if (root.key != "VS_VERSION_INFO") {
    Fail("version resource has no VS_VERSION_INFO key");
  }
  // VS_FIXEDFILEINFO: signature 0xFEEF04BD, structure version, then the file and product
  // versions as two DWORDs each (major << 16 | minor, build << 16 | revision).
  if (root.valueLength < 52 || root.valueStart + 52 > root.end) {
    Fail("version resource has no fixed part");
  }
  const Bytes fixed = Sub(data, root.valueStart, 52, "fixed version part");
  if (U32(fixed, 0, "fixed signature") != 0xFEEF04BDu) {
    Fail("fixed version part has a bad signature");
  }
  for (int i = 0; i < 2; ++i) {
    const std::uint32_t ms = U32(fixed, 8 + 8 * i, "version");
    const std::uint32_t ls = U32(fixed, 12 + 8 * i, "version");
    std::uint16_t* v = i == 0 ? info.fileVersion : info.productVersion;
    v[0] = static_cast<std::uint16_t>(ms >> 16);
    v[1] = static_cast<std::uint16_t>(ms);
    v[2] = static_cast<std::uint16_t>(ls >> 16);
    v[3] = static_cast<std::uint16_t>(ls);
  }

  ForEachChild(data, root.valueStart + root.valueLength, root.end, [&](const VersionNode& block) {
    if (block.key == "StringFileInfo") {
      ForEachChild(data, block.valueStart, block.end, [&](const VersionNode& table) {
        VersionInfo::Table t;
        t.key = table.key;
        ForEachChild(data, table.valueStart, table.end, [&](const VersionNode& s) {
          // Compilers disagree on whether wValueLength counts characters or bytes, so the text
          // is read up to its NUL instead; an empty value may have no text at all.
          std::string value;
          if (s.valueStart < s.end) {
            value = Utf16Z(data, s.valueStart, s.end, nullptr);
          }
          t.strings.emplace_back(s.key, std::move(value));
        });
        info.tables.push_back(std::move(t));
      });
    } else if (block.key == "VarFileInfo") {
      ForEachChild(data, block.valueStart, block.end, [&](const VersionNode& var) {
        if (var.key != "Translation") {
          return;
        }
        if (var.valueStart + var.valueLength > var.end) {
          Fail("translation list runs past its node");
        }
        for (std::uint64_t p = 0; p + 4 <= var.valueLength; p += 4) {
          info.translations.push_back(U32(data, var.valueStart + p, "translation"));
        }
      });
    }
  });
  return info;
}

}  // namespace setup::pe
