/*
 * Writes PE files and version resources byte by byte from plain descriptions. BuildPe first fills
 * one section buffer, noting the address and size of each directory as it goes, and writes the
 * headers afterwards, when the final sizes are known. BuildVersionInfo is independent of it and
 * builds its nodes from the innermost outwards, because each node states its own length; its
 * result can serve as the data of a ResourceSpec. Both rest on the same small helpers, which
 * append little-endian numbers and padding.
 */
#include "PeBuilder.h"

#include <map>

namespace setup::pe::testing {

namespace {

// An offset in the section buffer plus this value is the RVA. It must be a multiple of the
// SectionAlignment written in BuildPe.
constexpr std::uint32_t kSectionRva = 0x1000;
// Also the file offset of the section's data, so it must be a multiple of kFileAlignment and leave
// room for all headers.
constexpr std::uint32_t kHeadersSize = 0x400;
constexpr std::uint32_t kFileAlignment = 0x200;

// Writes the low width bytes of v, lowest first: 0x5A4D with width 2 becomes 4D 5A. Writing past
// the end enlarges the buffer with zeros; inside it, old bytes are overwritten, which is how
// reserved fields are filled in later.
void Put(ByteVector& b, std::size_t off, std::uint64_t v, unsigned width) {
  if (b.size() < off + width) {
    b.resize(off + width);
  }
  for (unsigned i = 0; i < width; ++i) {
    b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}
std::size_t Append(ByteVector& b, std::uint64_t v, unsigned width) {
  // The offset of the new value is returned so that a caller can patch or refer to it later.
  const std::size_t off = b.size();
  Put(b, off, v, width);
  return off;
}
void Align(ByteVector& b, std::size_t alignment) {
  // Alignment counts from the start of the buffer. A size that is already a multiple, zero
  // included, adds nothing.
  while (b.size() % alignment != 0) {
    b.push_back(0);
  }
}
void AppendUtf16(ByteVector& b, const std::u16string& s) {
  for (char16_t c : s) {
    Append(b, c, 2);
  }
}

// Resource tree at the start of the section, so an offset in the tree is also an offset in the
// section. Named entries come before numbered ones, as in files the linker writes.
void BuildResources(ByteVector& sec, const std::vector<ResourceSpec>& resources) {
  using Key = std::pair<std::u16string, std::uint16_t>;  // name first, so names sort before ids
  auto keyOf = [](const std::u16string& name, std::uint16_t id) {
    // Numbered entries share the name U+FFFF, which puts them behind the named ones in the map and
    // marks them for nameField and namedCount.
    return name.empty() ? Key{u"\uffff", id} : Key{name, 0};
  };
  // Resources with the same type and name share one directory. If the language is the same as
  // well, the later one replaces the earlier.
  std::map<Key, std::map<Key, std::map<std::uint16_t, const ResourceSpec*>>> tree;
  for (const ResourceSpec& r : resources) {
    tree[keyOf(r.typeName, r.typeId)][keyOf(r.name, r.nameId)][r.language] = &r;
  }

  // The data follows the whole tree, so its addresses are unknown while the tree is written; this
  // list remembers which entries to complete.
  std::vector<std::pair<std::size_t, const ResourceSpec*>> leaves;  // data entry offset, resource
  auto directory = [&](std::size_t entryCount, std::size_t named) {
    const std::size_t off = sec.size();
    Append(sec, 0, 4);  // Characteristics
    Append(sec, 0, 4);  // TimeDateStamp
    Append(sec, 0, 4);  // versions
    Append(sec, named, 2);
    Append(sec, entryCount - named, 2);
    // Reserves zeroed entries that are filled in through offsets. Pointers into sec would not
    // survive its growth.
    sec.resize(sec.size() + entryCount * 8);
    return off + 16;  // first entry
  };
  auto nameField = [&](const Key& key, std::size_t entry) {
    if (key.first == u"\uffff") {
      Put(sec, entry, key.second, 4);
      return;
    }
    // A resource name is a character count followed by the characters, without a NUL. The string
    // goes at the current end of the section, and the padding keeps the next directory aligned.
    const std::size_t str = Append(sec, key.first.size(), 2);
    AppendUtf16(sec, key.first);
    Align(sec, 4);
    Put(sec, entry, 0x80000000u | str, 4);
  };
  auto namedCount = [](const auto& m) {
    std::size_t n = 0;
    for (const auto& [k, v] : m) {
      n += k.first != u"\uffff" ? 1 : 0;
    }
    return n;
  };

  std::size_t typeEntry = directory(tree.size(), namedCount(tree));
  for (const auto& [type, names] : tree) {
    nameField(type, typeEntry);
    // The subdirectory begins at the current end, so its offset must be taken after nameField,
    // which may append a string, and right before directory is called. The high bit marks a
    // subdirectory.
    Put(sec, typeEntry + 4, 0x80000000u | sec.size(), 4);
    std::size_t nameEntry = directory(names.size(), namedCount(names));
    for (const auto& [name, languages] : names) {
      nameField(name, nameEntry);
      Put(sec, nameEntry + 4, 0x80000000u | sec.size(), 4);
      std::size_t langEntry = directory(languages.size(), 0);
      for (const auto& [language, resource] : languages) {
        Put(sec, langEntry, language, 4);
        // The first field, the data address, stays 0 until the loop over leaves.
        const std::size_t leaf = Append(sec, 0, 4);
        Append(sec, resource->data.size(), 4);
        Append(sec, 0, 4);  // code page
        Append(sec, 0, 4);
        // The high bit stays clear here, which tells a reader that the entry is a leaf.
        Put(sec, langEntry + 4, leaf, 4);
        leaves.emplace_back(leaf, resource);
        langEntry += 8;
      }
      nameEntry += 8;
    }
    typeEntry += 8;
  }
  for (const auto& [leaf, resource] : leaves) {
    Align(sec, 4);
    // Unlike the offsets inside the tree, this field is an RVA, hence the added section address.
    Put(sec, leaf, kSectionRva + sec.size(), 4);
    sec.insert(sec.end(), resource->data.begin(), resource->data.end());
  }
  Align(sec, 4);
}

}  // namespace

ByteVector BuildPe(const PeSpec& spec) {
  ByteVector sec;
  // RVA and size of each data directory. Those left at zero are read as absent.
  std::uint32_t dirs[16][2] = {};
  // Must come first: tree offsets count from the start of the section, so the buffer has to be
  // empty here.
  if (!spec.resources.empty()) {
    BuildResources(sec, spec.resources);
    dirs[2][0] = kSectionRva;
    dirs[2][1] = static_cast<std::uint32_t>(sec.size());
  }

  // Eight zero bytes end a lookup table in both the 32-bit and the 64-bit format. All import
  // descriptors share them, and the relocation entry points at them too.
  const std::size_t thunk = Append(sec, 0, 8);  // an empty import lookup table
  if (!spec.imports.empty()) {
    const std::size_t table = sec.size();
    // One descriptor more than there are DLLs; the extra one stays zero and ends the list.
    // Reserving the table first puts the names behind it.
    sec.resize(table + (spec.imports.size() + 1) * 20);
    for (std::size_t i = 0; i < spec.imports.size(); ++i) {
      const std::size_t name = sec.size();
      sec.insert(sec.end(), spec.imports[i].begin(), spec.imports[i].end());
      sec.push_back(0);
      Put(sec, table + i * 20 + 0, kSectionRva + thunk, 4);
      Put(sec, table + i * 20 + 12, kSectionRva + name, 4);
      Put(sec, table + i * 20 + 16, kSectionRva + thunk, 4);
    }
    Align(sec, 4);
    dirs[1][0] = static_cast<std::uint32_t>(kSectionRva + table);
    dirs[1][1] = static_cast<std::uint32_t>((spec.imports.size() + 1) * 20);
  }
  if (!spec.delayImports.empty()) {
    const std::size_t table = sec.size();
    // As with the imports, the additional zero descriptor marks the end.
    sec.resize(table + (spec.delayImports.size() + 1) * 32);
    for (std::size_t i = 0; i < spec.delayImports.size(); ++i) {
      const std::size_t name = sec.size();
      sec.insert(sec.end(), spec.delayImports[i].begin(), spec.delayImports[i].end());
      sec.push_back(0);
      Put(sec, table + i * 32 + 0, 1, 4);  // addresses are RVAs
      Put(sec, table + i * 32 + 4, kSectionRva + name, 4);
    }
    Align(sec, 4);
    dirs[13][0] = static_cast<std::uint32_t>(kSectionRva + table);
    dirs[13][1] = static_cast<std::uint32_t>((spec.delayImports.size() + 1) * 32);
  }
  if (spec.relocations) {
    const std::size_t block = Append(sec, kSectionRva, 4);
    // The block size includes its header: 8 bytes plus two entries of 2 bytes make 12.
    Append(sec, 12, 4);
    // The top four bits are the relocation type, 10 for a 64-bit address and 3 for a 32-bit one;
    // the rest is the offset in the page.
    Append(sec, (spec.pe32Plus ? 0xA000 : 0x3000) | thunk, 2);
    Append(sec, 0, 2);  // padding entry
    dirs[5][0] = static_cast<std::uint32_t>(kSectionRva + block);
    dirs[5][1] = 12;
  }
  // The raw size of a section must be a multiple of the file alignment.
  Align(sec, kFileAlignment);

  ByteVector f(kHeadersSize, 0);
  Put(f, 0, 0x5A4D, 2);
  Put(f, 0x3C, 0x40, 4);
  Put(f, 0x40, 0x00004550, 4);
  // 16 directories of 8 bytes follow the fixed fields: 112 + 128 = 240 for PE32+, 96 + 128 = 224
  // for PE32.
  const std::uint16_t optionalSize = spec.pe32Plus ? 240 : 224;
  Put(f, 0x44, spec.machine, 2);
  Put(f, 0x46, 1, 2);  // one section
  Put(f, 0x48, spec.timeDateStamp, 4);
  Put(f, 0x54, optionalSize, 2);
  Put(f, 0x56, spec.characteristics, 2);
  // The signature at 0x40 takes 4 bytes and the file header 20, so the optional header starts at
  // 0x58.
  const std::size_t opt = 0x58;
  Put(f, opt, spec.pe32Plus ? 0x20B : 0x10B, 2);
  // ImageBase is 8 bytes at offset 24 in PE32+, but 4 bytes at offset 28 in PE32.
  if (spec.pe32Plus) {
    Put(f, opt + 24, 0x140000000ull, 8);
  } else {
    Put(f, opt + 28, 0x400000, 4);
  }
  Put(f, opt + 32, 0x1000, 4);  // SectionAlignment
  Put(f, opt + 36, kFileAlignment, 4);
  // Rounds up to whole pages: 0x600 bytes of section become 0x1000, and with the section address
  // the image size is 0x2000.
  Put(f, opt + 56, kSectionRva + ((sec.size() + 0xFFF) & ~std::size_t{0xFFF}), 4);  // SizeOfImage
  Put(f, opt + 60, kHeadersSize, 4);
  Put(f, opt + 68, spec.subsystem, 2);
  Put(f, opt + 70, spec.dllCharacteristics, 2);
  const std::size_t countOffset = opt + (spec.pe32Plus ? 108 : 92);
  Put(f, countOffset, 16, 4);
  for (int i = 0; i < 16; ++i) {
    Put(f, countOffset + 4 + i * 8, dirs[i][0], 4);
    Put(f, countOffset + 8 + i * 8, dirs[i][1], 4);
  }
  const std::size_t section = opt + optionalSize;
  const char name[8] = {'.', 'd', 'a', 't', 'a'};
  for (int i = 0; i < 8; ++i) {
    f[section + i] = static_cast<std::uint8_t>(name[i]);
  }
  // Virtual and raw size are equal, so every address in the section is backed by bytes of the
  // file.
  Put(f, section + 8, sec.size(), 4);
  Put(f, section + 12, kSectionRva, 4);
  Put(f, section + 16, sec.size(), 4);
  Put(f, section + 20, kHeadersSize, 4);
  Put(f, section + 36, 0xC0000040u, 4);  // initialised data, read, write
  // All writes above stay within the header area, so f is still kHeadersSize long and the section
  // lands at the raw offset given in its header.
  f.insert(f.end(), sec.begin(), sec.end());
  return f;
}

namespace {

// wLength, wValueLength, wType, key, padding, value, padding, children.
ByteVector VersionNode(const std::u16string& key, const ByteVector& value,
                       std::uint16_t valueLength, std::uint16_t type,
                       const std::vector<ByteVector>& children) {
  ByteVector n;
  Append(n, 0, 2);
  Append(n, valueLength, 2);
  Append(n, type, 2);
  AppendUtf16(n, key);
  Append(n, 0, 2);
  Align(n, 4);
  n.insert(n.end(), value.begin(), value.end());
  for (const ByteVector& c : children) {
    // Padding goes before a child rather than after it, so a node's own length does not include
    // the padding that follows it.
    Align(n, 4);
    n.insert(n.end(), c.begin(), c.end());
  }
  // The length is known only now and replaces the zero written first.
  Put(n, 0, n.size(), 2);
  return n;
}

}  // namespace

ByteVector BuildVersionInfo(const VersionSpec& spec) {
  ByteVector fixed;
  Append(fixed, 0xFEEF04BDu, 4);
  Append(fixed, 0x00010000u, 4);
  for (const std::uint16_t* v : {spec.fileVersion, spec.productVersion}) {
    // Two numbers share a DWORD, the first in the high half: {1, 2, 3, 4} gives 0x00010002 and
    // 0x00030004.
    Append(fixed, std::uint32_t{v[0]} << 16 | v[1], 4);
    Append(fixed, std::uint32_t{v[2]} << 16 | v[3], 4);
  }
  fixed.resize(52);  // flags, OS, type, subtype, date: zero

  std::vector<ByteVector> strings;
  for (const auto& [key, text] : spec.strings) {
    ByteVector value;
    AppendUtf16(value, text);
    Append(value, 0, 2);
    // For text the value length counts characters with the NUL, so "SETUP" gives 6.
    strings.push_back(
        VersionNode(key, value, static_cast<std::uint16_t>(text.size() + 1), 1, {}));
  }
  ByteVector translations;
  for (std::uint32_t t : spec.translations) {
    Append(translations, t, 4);
  }
  const ByteVector table = VersionNode(spec.tableKey, {}, 0, 1, strings);
  const ByteVector stringInfo = VersionNode(u"StringFileInfo", {}, 0, 1, {table});
  // For this binary value the length counts bytes: two translations give 8.
  const ByteVector var = VersionNode(u"Translation", translations,
                                     static_cast<std::uint16_t>(translations.size()), 0, {});
  const ByteVector varInfo = VersionNode(u"VarFileInfo", {}, 0, 1, {var});
  return VersionNode(u"VS_VERSION_INFO", fixed, 52, 0, {stringInfo, varInfo});
}

}  // namespace setup::pe::testing
