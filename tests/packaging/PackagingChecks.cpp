/*
 * Compares a parsed PE image, and the manifest and version data inside it, with fixed expectations
 * and collects a line of text for each deviation. CheckResources ties the resource side together:
 * it looks up both resources, hands the manifest text to CheckManifest, which splits it with
 * StartTags, hands the parsed version data to CheckVersionInfo, and then compares the version each
 * of them names. The import, header and size checks read the image directly and need no order
 * among themselves. Nothing is kept between calls, and a problem found early normally does not
 * stop the remaining tests, so one run can report several.
 */
#include "PackagingChecks.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace setup::pe {

namespace {

// Folds A to Z by hand, so the result does not depend on the C locale and bytes of UTF-8 text
// beyond ASCII pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

std::string Hex(std::uint32_t v) {
  // The longest result, "0xFFFFFFFF", takes 10 characters and a NUL, so 16 bytes suffice.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// One start tag of the manifest: local name (namespace prefix dropped) and attributes.
struct Tag {
  std::string name;
  // Keyed by local name with its case kept. If two attributes share a local name, the later value
  // replaces the earlier one.
  std::map<std::string, std::string> attributes;
};

// The start tags of an XML text, skipping comments, declarations and end tags. Enough XML for a
// manifest; anything it cannot read is reported as a problem rather than skipped.
std::vector<Tag> StartTags(std::string_view xml, Problems& problems) {
  std::vector<Tag> tags;
  auto localName = [](std::string_view qname) {
    const std::size_t colon = qname.find(':');
    return std::string(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
  };
  std::size_t p = 0;
  // Each pass moves p behind the construct it has just read, so the search makes progress even
  // when the tag is skipped.
  while ((p = xml.find('<', p)) != std::string_view::npos) {
    // Comments are recognised before the search for '>' because their text may contain '>' or
    // whole tags, which must not count as elements.
    if (xml.substr(p, 4) == "<!--") {
      // The search starts behind the four characters of the opening, so its own dashes cannot
      // serve as the end.
      const std::size_t end = xml.find("-->", p + 4);
      if (end == std::string_view::npos) {
        problems.push_back("manifest: unterminated comment");
        return tags;
      }
      p = end + 3;
      continue;
    }
    const std::size_t end = xml.find('>', p);
    if (end == std::string_view::npos) {
      problems.push_back("manifest: unterminated tag");
      return tags;
    }
    std::string_view body = xml.substr(p + 1, end - p - 1);
    p = end + 1;
    if (body.empty() || body[0] == '/' || body[0] == '?' || body[0] == '!') {
      continue;
    }
    // Drops the slash of a self-closing tag, which would otherwise be taken for the start of an
    // attribute. A body that consists of the slash alone was already skipped above.
    if (body.back() == '/') {
      body.remove_suffix(1);
    }
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    while (i < body.size() && !isSpace(body[i])) {
      ++i;
    }
    Tag tag;
    tag.name = localName(body.substr(0, i));
    while (i < body.size()) {
      while (i < body.size() && isSpace(body[i])) {
        ++i;
      }
      // Reached when only white space followed the last attribute.
      if (i == body.size()) {
        break;
      }
      const std::size_t eq = body.find('=', i);
      // The quote must follow the equals sign directly. The length test comes first because it
      // keeps body[eq + 1] within the text.
      if (eq == std::string_view::npos || eq + 1 >= body.size() ||
          (body[eq + 1] != '"' && body[eq + 1] != '\'')) {
        problems.push_back("manifest: bad attribute in <" + tag.name + ">");
        break;
      }
      // Looks for the same quote character that opened the value, so a double-quoted value may
      // contain apostrophes.
      const std::size_t close = body.find(body[eq + 1], eq + 2);
      if (close == std::string_view::npos) {
        problems.push_back("manifest: unterminated attribute in <" + tag.name + ">");
        break;
      }
      // In the body x Id="ab" the name starts at i = 2, eq is 4 and close is 8, so the value is
      // the 8 - 4 - 2 = 2 characters from position 6. Values are stored as written, without
      // decoding entities.
      tag.attributes[localName(body.substr(i, eq - i))] =
          std::string(body.substr(eq + 2, close - eq - 2));
      i = close + 1;
    }
    // A tag with a bad attribute is still kept with the attributes read before it, so the later
    // checks can see the element.
    tags.push_back(std::move(tag));
  }
  return tags;
}

// Written in lower case because CheckManifest lowers the ids it finds before comparing them.
const char* const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
};

// What Explorer's properties page and the UAC prompt show. The version numbers are not fixed
// here: a release sets them in the resource script and the manifest, and the checks only demand
// that every place of the file says the same.
const std::pair<const char*, const char*> kVersionStrings[] = {
    {"FileDescription", "『カルドネア』ゲームデータ更新プログラム"},
    {"InternalName", "SETUP"},
    {"OriginalFilename", "SETUP.exe"},
    {"ProductName", "『カルドネア』アップデーター"},
};
// Must stay in lower case, since it is compared with the lowered table key.
constexpr const char* kStringTable = "041104b0";    // Japanese, UTF-16
// The language 0x0411 is in the low word and the code page 0x04B0 in the high word, the reverse of
// their order in the table key.
constexpr std::uint32_t kTranslation = 0x04B00411;  // the same, as VarFileInfo writes it

}  // namespace

Problems CheckImports(const Image& image) {
  static const std::set<std::string> allowed = {
      "kernel32.dll", "user32.dll",  "gdi32.dll", "advapi32.dll",
      "comdlg32.dll", "shell32.dll", "ole32.dll", "msvcrt.dll",
  };
  Problems problems;
  auto check = [&](const std::string& dll, const char* how) {
    // Import tables spell DLL names in varying case, such as KERNEL32.dll. The lowered copy is
    // used for the comparison while the message keeps the file's spelling.
    const std::string name = Lower(dll);
    // With position 0, rfind tests just the prefix. Names beginning with api-ms-win- are API sets,
    // which the loader maps to system DLLs, so they need no entries of their own in the list.
    if (allowed.count(name) == 0 && name.rfind("api-ms-win-", 0) != 0) {
      problems.push_back(std::string(how) + " " + dll + " is not a DLL Windows always loads " +
                         "from its own folder");
    }
  };
  for (const std::string& dll : image.imports) {
    check(dll, "imports");
  }
  for (const std::string& dll : image.delayImports) {
    check(dll, "delay-loads");
  }
  // Delay-loaded DLLs do not satisfy this test; at least one ordinary import is required.
  if (image.imports.empty()) {
    problems.push_back("no import directory: not a program this check understands");
  }
  return problems;
}

Problems CheckHeader(const Image& image, Arch arch) {
  Problems problems;
  const bool x64 = arch == Arch::X86_64;
  const std::uint16_t machine = x64 ? kMachineAmd64 : kMachineI386;
  // Machine and optional header format must both fit. An AMD64 machine number with a PE32 header
  // is reported just like a wrong machine.
  if (image.machine != machine || image.pe32Plus != x64) {
    problems.push_back("machine " + Hex(image.machine) + (image.pe32Plus ? " PE32+" : " PE32") +
                       ", expected " + Hex(machine) + (x64 ? " PE32+" : " PE32"));
  }
  if (image.subsystem != kSubsystemGui) {
    problems.push_back("subsystem " + std::to_string(image.subsystem) +
                       ", expected 2 (GUI): a console program opens a console window");
  }
  const struct {
    std::uint16_t flag;
    const char* name;
    bool wanted;
  } flags[] = {
      {kDynamicBase, "DYNAMIC_BASE", true},
      {kNxCompat, "NX_COMPAT", true},
      {kHighEntropyVa, "HIGH_ENTROPY_VA", x64},
  };
  // A flag that is not wanted is simply not demanded: an i686 file may have HIGH_ENTROPY_VA set or
  // clear.
  for (const auto& f : flags) {
    if (f.wanted && (image.dllCharacteristics & f.flag) == 0) {
      problems.push_back(std::string(f.name) + " is not set (DllCharacteristics " +
                         Hex(image.dllCharacteristics) + ")");
    }
  }
  // ASLR moves the image only when it can be relocated.
  if ((image.characteristics & kFileRelocsStripped) != 0) {
    problems.push_back("relocations are stripped (IMAGE_FILE_RELOCS_STRIPPED)");
  }
  // Tested apart from the stripped flag, because a file can leave that flag clear and still
  // contain no relocation blocks.
  if (image.relocationBlocks == 0) {
    problems.push_back("no base relocations: DYNAMIC_BASE cannot move the image");
  }
  if (image.timeDateStamp != 0) {
    problems.push_back("time stamp " + Hex(image.timeDateStamp) +
                       " in the file header: two builds would differ");
  }
  return problems;
}

// Walks the flat tag list once, judging single elements on the way and counts at the end. Nesting
// is not examined, so an element counts wherever it stands in the document.
Problems CheckManifest(std::string_view xml, std::string* version) {
  Problems problems;
  const std::vector<Tag> tags = StartTags(xml, problems);
  auto attr = [](const Tag& t, const char* name) {
    const auto it = t.attributes.find(name);
    // The placeholder equals none of the expected values, so a missing attribute fails its
    // comparison and is readable in the message.
    return it == t.attributes.end() ? std::string("(none)") : it->second;
  };

  int levels = 0;
  int commonControls = 0;
  std::set<std::string> supported;
  for (const Tag& t : tags) {
    if (t.name == "requestedExecutionLevel") {
      ++levels;
      if (attr(t, "level") != "requireAdministrator" || attr(t, "uiAccess") != "false") {
        problems.push_back("execution level " + attr(t, "level") + ", uiAccess " +
                           attr(t, "uiAccess") + "; expected requireAdministrator, false");
      }
    } else if (t.name == "assemblyIdentity" &&
               attr(t, "name") != "Microsoft.Windows.Common-Controls") {
      // Any identity other than Common Controls is taken as the program's own. With several, the
      // last one decides; with none, the caller's string keeps its old content.
      if (version != nullptr) {
        *version = attr(t, "version");
      }
    } else if (t.name == "assemblyIdentity") {
      // Counted before its attributes are judged, so a wrong Common Controls entry is reported as
      // wrong and not also as absent.
      ++commonControls;
      if (attr(t, "version") != "6.0.0.0" ||
          Lower(attr(t, "publicKeyToken")) != "6595b64144ccf1df" || attr(t, "type") != "win32") {
        problems.push_back("Common Controls dependency is not version 6.0.0.0 of the system");
      }
    } else if (t.name == "supportedOS") {
      // A supportedOS element without an Id adds the placeholder to the set, which makes the
      // comparison below fail.
      supported.insert(Lower(attr(t, "Id")));
    } else if (t.name == "dpiAware" || t.name == "dpiAwareness") {
      problems.push_back("manifest declares <" + t.name + ">: the windows are laid out for 96 dpi");
    }
  }
  // Two elements are a problem even if they agree, and so is none at all.
  if (levels != 1) {
    problems.push_back(std::to_string(levels) + " requestedExecutionLevel elements, expected 1");
  }
  if (commonControls == 0) {
    problems.push_back("no dependency on Common Controls 6");
  }
  std::set<std::string> expected;
  for (const char* id : kSupportedOs) {
    expected.insert(id);
  }
  // Comparing sets ignores order and repeated entries, but reports a missing id as well as an
  // additional one.
  if (supported != expected) {
    std::string got;
    for (const std::string& id : supported) {
      // Each id brings its own leading space, matching the one in " missing", so the message reads
      // correctly either way.
      got += " " + id;
    }
    problems.push_back("supportedOS entries are" + (got.empty() ? std::string(" missing") : got) +
                       "; expected the five from Vista to 10/11");
  }
  return problems;
}

std::string DottedVersion(const std::uint16_t (&v)[4]) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

Problems CheckVersionInfo(const VersionInfo& info) {
  Problems problems;
  const VersionInfo::Table* table = nullptr;
  // The loop runs to the end, so if several tables have this key the last one is used.
  for (const VersionInfo::Table& t : info.tables) {
    if (Lower(t.key) == kStringTable) {
      table = &t;
    }
  }
  // The string comparisons below dereference table, so the function ends here, and the translation
  // list is not examined either.
  if (table == nullptr) {
    problems.push_back(std::string("no string table ") + kStringTable);
    return problems;
  }
  for (const auto& entry : kVersionStrings) {
    const std::string key = entry.first;
    const std::string value = entry.second;
    const auto it = std::find_if(table->strings.begin(), table->strings.end(),
                                 [&](const auto& s) { return s.first == key; });
    if (it == table->strings.end()) {
      problems.push_back(std::string("version string ") + key + " is missing");
    } else if (it->second != value) {
      // The comparison is exact. ParseVersionInfo delivers UTF-8, so the Japanese literals above
      // must be compiled as UTF-8 too.
      problems.push_back(std::string("version string ") + key + " reads \"" + it->second +
                         "\", expected \"" + value + "\"");
    }
  }
  // The numbers Explorer shows as text must be the ones programs read from the fixed part.
  const struct {
    const char* key;
    std::string number;
  } versions[] = {{"FileVersion", DottedVersion(info.fileVersion)},
                  {"ProductVersion", DottedVersion(info.productVersion)}};
  for (const auto& v : versions) {
    const auto it = std::find_if(table->strings.begin(), table->strings.end(),
                                 [&](const auto& s) { return s.first == v.key; });
    // A missing text and a differing one give the same message, which names the expected number.
    if (it == table->strings.end() || it->second != v.number) {
      problems.push_back(std::string("version string ") + v.key + " does not read " + v.number +
                         ", the number of the fixed part");
    }
  }
  // Asks for this translation to be present; further ones in the list are accepted.
  if (std::find(info.translations.begin(), info.translations.end(), kTranslation) ==
      info.translations.end()) {
    problems.push_back("VarFileInfo does not name the Japanese UTF-16 string table");
  }
  return problems;
}

Problems CheckResources(const Image& image) {
  Problems problems;
  auto add = [&](const char* what, const Problems& found) {
    for (const std::string& p : found) {
      problems.push_back(std::string(what) + ": " + p);
    }
  };
  // Find covers ID 1 in whatever language, while the loop below counts manifests under every ID.
  // With IDs 1 and 2 present the two figures are 1 and 2, which is reported, yet the text under ID
  // 1 is still checked.
  const auto manifests = image.Find({kRtManifest, {}}, {1, {}});
  std::size_t manifestCount = 0;
  for (const Resource& r : image.resources) {
    manifestCount += r.type.IsId(kRtManifest) ? 1 : 0;
  }
  if (manifests.size() != 1 || manifestCount != 1) {
    problems.push_back(std::to_string(manifestCount) +
                       " manifest resources; expected exactly one, with ID 1");
  }
  std::string manifestVersion;
  if (manifests.size() == 1) {
    const auto data = manifests.front()->data;
    // Resource data has no terminating NUL, so the view takes its length from the resource.
    add("manifest", CheckManifest(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                   data.size()),
                                  &manifestVersion));
  }
  const auto versions = image.Find({kRtVersion, {}}, {1, {}});
  // Find does not look at the language, so ID 1 in two languages counts as two version resources.
  if (versions.size() != 1) {
    problems.push_back(std::to_string(versions.size()) + " version resources with ID 1, expected 1");
  } else {
    // Parse stores a version resource as raw bytes, so damage inside it first shows here. Catching
    // the exception keeps the manifest problems already collected.
    try {
      const VersionInfo info = ParseVersionInfo(versions.front()->data);
      add("version", CheckVersionInfo(info));
      // Without exactly one manifest under ID 1 there is no version to compare, and a second
      // message would only repeat the first fault.
      if (manifests.size() == 1 && manifestVersion != DottedVersion(info.fileVersion)) {
        problems.push_back("manifest names version " + manifestVersion +
                           ", the version resource " + DottedVersion(info.fileVersion));
      }
    } catch (const PeFormatError& e) {
      problems.push_back(std::string("version resource is damaged: ") + e.what());
    }
  }
  // This stamp comes from the root of the resource tree and is separate from the one CheckHeader
  // tests.
  if (image.resourceTimeDateStamp != 0) {
    problems.push_back("time stamp " + Hex(image.resourceTimeDateStamp) +
                       " in the resource directory: two builds would differ");
  }
  return problems;
}

SizeReport CheckSize(const Image& image, std::uint64_t fileSize, std::uint64_t limit,
                     const std::vector<std::string>& payloads) {
  SizeReport report;
  report.fileSize = fileSize;
  for (const std::string& name : payloads) {
    // Find matches by name when the name is not empty, so the 0 is just a filler.
    const auto found = image.Find({kRtRcdata, {}}, {0, name});
    // A payload that is missing or ambiguous adds nothing to payloadBytes. Its bytes then remain
    // in withoutPayloads and may also push that figure over the limit.
    if (found.size() != 1) {
      report.problems.push_back("payload " + name + ": " + std::to_string(found.size()) +
                                " RCDATA resources, expected 1");
      continue;
    }
    report.payloadBytes += found.front()->data.size();
  }
  // The subtraction is unsigned. Payload sizes may add up to more than the file, for instance when
  // a name is listed twice, and min then gives 0: 1000 - min(1000, 1200) = 0.
  report.withoutPayloads = fileSize - std::min(fileSize, report.payloadBytes);
  // A size exactly equal to the limit passes.
  if (report.withoutPayloads > limit) {
    report.problems.push_back(std::to_string(report.withoutPayloads) +
                              " bytes without the payloads, more than " + std::to_string(limit));
  }
  return report;
}

}  // namespace setup::pe
