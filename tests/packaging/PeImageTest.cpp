// The packaging checks read the shipped executables; these tests make sure the reader reads what a
// linker writes, that each check fails on the fault it exists for, and that no damaged file makes
// the reader step outside its buffer (the native-asan build runs them under the sanitizers).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "PackagingChecks.h"
#include "PeBuilder.h"

namespace setup::pe {
namespace {

using testing::BuildPe;
using testing::BuildVersionInfo;
using testing::ByteVector;
using testing::PeSpec;
using testing::ResourceSpec;
using testing::VersionSpec;

VersionSpec GoodVersion() {
  VersionSpec v;
  v.strings = {
      {u"FileDescription", u"『カルドネア』ゲームデータ更新プログラム"},
      {u"FileVersion", u"1.0.0.0"},
      {u"InternalName", u"SETUP"},
      {u"OriginalFilename", u"SETUP.exe"},
      {u"ProductName", u"『カルドネア』アップデーター"},
      {u"ProductVersion", u"1.0.0.0"},
  };
  return v;
}

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ByteVector Bytes(const std::string& s) { return ByteVector(s.begin(), s.end()); }

// An executable with everything the checks look at: imports, a delay-load, relocations, the
// project's manifest, a version resource and two named payloads.
PeSpec FullSpec() {
  PeSpec spec;
  spec.delayImports = {"ole32.dll"};
  spec.resources = {
      {24, {}, 1, {}, 0x0411, Bytes(ReadText(SETUP_MANIFEST_PATH))},
      {16, {}, 1, {}, 0x0411, BuildVersionInfo(GoodVersion())},
      {10, {}, 0, u"GRA3", 0x0411, ByteVector(300, 0xAB)},
      {10, {}, 0, u"DAT2", 0x0411, ByteVector(100, 0xCD)},
      {0, u"TFORM1", 0, u"TFORM1", 0x0409, Bytes("form")},
  };
  return spec;
}

TEST(PeImage, ReadsWhatTheLinkerWritesForBothFormats) {
  for (const bool pe32Plus : {true, false}) {
    SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
    PeSpec spec = FullSpec();
    spec.pe32Plus = pe32Plus;
    spec.machine = pe32Plus ? kMachineAmd64 : kMachineI386;
    spec.dllCharacteristics = pe32Plus ? 0x0160 : 0x0140;
    const ByteVector file = BuildPe(spec);
    const Image image = Parse(file);

    EXPECT_EQ(image.machine, spec.machine);
    EXPECT_EQ(image.pe32Plus, pe32Plus);
    EXPECT_EQ(image.dllCharacteristics, spec.dllCharacteristics);
    EXPECT_EQ(image.subsystem, kSubsystemGui);
    EXPECT_EQ(image.imports, spec.imports);
    EXPECT_EQ(image.delayImports, spec.delayImports);
    EXPECT_EQ(image.relocationBlocks, 1u);
    ASSERT_EQ(image.resources.size(), spec.resources.size());

    const auto gra3 = image.Find({kRtRcdata, {}}, {0, "GRA3"});
    ASSERT_EQ(gra3.size(), 1u);
    EXPECT_EQ(gra3.front()->data.size(), 300u);
    EXPECT_EQ(gra3.front()->data.front(), 0xAB);
    EXPECT_EQ(gra3.front()->language, 0x0411);
    const auto form = image.Find({0, "TFORM1"}, {0, "TFORM1"});
    ASSERT_EQ(form.size(), 1u);
    EXPECT_EQ(std::string(form.front()->data.begin(), form.front()->data.end()), "form");
    // A numbered key never matches a named one.
    EXPECT_TRUE(image.Find({kRtRcdata, {}}, {0, "DAT3"}).empty());

    EXPECT_TRUE(CheckImports(image).empty());
    EXPECT_TRUE(CheckResources(image).empty()) << ::testing::PrintToString(CheckResources(image));
  }
}

TEST(PackagingChecks, ImportsOnlyDllsFromTheSystemFolder) {
  const struct {
    std::vector<std::string> imports;
    std::vector<std::string> delayImports;
    std::size_t problems;
  } cases[] = {
      {{"KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll", "COMDLG32.dll", "SHELL32.dll",
        "ole32.dll", "msvcrt.dll", "api-ms-win-core-synch-l1-2-0.dll"},
       {},
       0},
      {{"KERNEL32.dll", "VERSION.dll"}, {}, 1},        // searched in the program's folder first
      {{"KERNEL32.dll", "COMCTL32.dll"}, {}, 1},       // only through the manifest
      {{"KERNEL32.dll", "libstdc++-6.dll"}, {}, 1},    // runtime not linked statically
      {{"KERNEL32.dll"}, {"uxtheme.dll"}, 1},          // delay-loaded DLLs are searched too
      {{"kernel32.dll.evil", "xkernel32.dll"}, {}, 2}, // names compare whole, not by part
  };
  for (const auto& c : cases) {
    PeSpec spec;
    spec.imports = c.imports;
    spec.delayImports = c.delayImports;
    const Problems problems = CheckImports(Parse(BuildPe(spec)));
    EXPECT_EQ(problems.size(), c.problems) << ::testing::PrintToString(problems);
  }
}

TEST(PackagingChecks, HeaderNeedsMitigationsAndNoTimeStamp) {
  const struct {
    const char* what;
    Arch arch;
    void (*change)(PeSpec&);
    const char* problem;  // part of the one expected problem; nullptr when the file passes
  } cases[] = {
      {"x86_64 as linked", Arch::X86_64, [](PeSpec&) {}, nullptr},
      {"i686 as linked", Arch::I686,
       [](PeSpec& s) { s.pe32Plus = false, s.machine = kMachineI386, s.dllCharacteristics = 0x140; },
       nullptr},
      {"no ASLR", Arch::X86_64, [](PeSpec& s) { s.dllCharacteristics &= ~kDynamicBase; },
       "DYNAMIC_BASE"},
      {"no DEP", Arch::X86_64, [](PeSpec& s) { s.dllCharacteristics &= ~kNxCompat; }, "NX_COMPAT"},
      {"no 64-bit ASLR", Arch::X86_64, [](PeSpec& s) { s.dllCharacteristics &= ~kHighEntropyVa; },
       "HIGH_ENTROPY_VA"},
      {"relocations stripped", Arch::X86_64,
       [](PeSpec& s) { s.characteristics |= kFileRelocsStripped; }, "stripped"},
      {"no relocation section", Arch::X86_64, [](PeSpec& s) { s.relocations = false; },
       "no base relocations"},
      {"time stamp", Arch::X86_64, [](PeSpec& s) { s.timeDateStamp = 0x65000000; }, "time stamp"},
      {"console program", Arch::X86_64, [](PeSpec& s) { s.subsystem = 3; }, "subsystem"},
      {"i686 file checked as x86_64", Arch::X86_64,
       [](PeSpec& s) { s.pe32Plus = false, s.machine = kMachineI386; }, "machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeSpec spec;
    c.change(spec);
    const Problems problems = CheckHeader(Parse(BuildPe(spec)), c.arch);
    if (c.problem == nullptr) {
      EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    } else {
      ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
      EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
    }
  }
}

TEST(PackagingChecks, ManifestOfTheProjectAndItsFaults) {
  const std::string manifest = ReadText(SETUP_MANIFEST_PATH);
  ASSERT_FALSE(manifest.empty());
  EXPECT_TRUE(CheckManifest(manifest).empty()) << ::testing::PrintToString(CheckManifest(manifest));

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = manifest;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string text;
    bool passes;
  } cases[] = {
      {"as invoker", replaced("\"requireAdministrator\"", "\"asInvoker\""), false},
      {"UI access", replaced("uiAccess=\"false\"", "uiAccess=\"true\""), false},
      {"no level", replaced("<requestedExecutionLevel", "<requestedExecutionLevelX"), false},
      {"old controls", replaced("version=\"6.0.0.0\"", "version=\"5.82.0.0\""), false},
      {"no 8.1", replaced("{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{}"), false},
      {"DPI aware", replaced("</application>",
                             "</application><application xmlns:w=\"x\"><w:dpiAware>true"
                             "</w:dpiAware></application>"),
       false},
      {"DPI awareness", replaced("</application>",
                                 "</application><application><dpiAwareness>PerMonitorV2"
                                 "</dpiAwareness></application>"),
       false},
      {"DPI only in a comment", replaced("</application>", "</application><!-- <dpiAware> -->"),
       true},
      {"namespace prefix", replaced("<requestedExecutionLevel", "<v3:requestedExecutionLevel"),
       true},
      {"cut short", manifest.substr(0, manifest.find("<supportedOS")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Problems problems = CheckManifest(c.text);
    EXPECT_EQ(problems.empty(), c.passes) << ::testing::PrintToString(problems);
  }
}

TEST(PackagingChecks, VersionStringsMustComeOutAsJapanese) {
  EXPECT_TRUE(CheckVersionInfo(ParseVersionInfo(BuildVersionInfo(GoodVersion()))).empty());

  // What a resource compiler makes of UTF-8 text read as Latin-1: "『" becomes "ã\u0080\u008e".
  VersionSpec latin1 = GoodVersion();
  latin1.strings[4].second = u"\u00e3\u0080\u008e\u00e3\u0082\u00ab";
  VersionSpec numbersDisagree = GoodVersion();
  numbersDisagree.fileVersion[3] = 1;
  VersionSpec noTranslation = GoodVersion();
  noTranslation.translations = {0x04E40409};
  VersionSpec otherTable = GoodVersion();
  otherTable.tableKey = u"040904B0";
  VersionSpec missing = GoodVersion();
  missing.strings.pop_back();
  for (const VersionSpec* v : {&latin1, &numbersDisagree, &noTranslation, &otherTable, &missing}) {
    EXPECT_EQ(CheckVersionInfo(ParseVersionInfo(BuildVersionInfo(*v))).size(), 1u);
  }

  // A release that raised the version in the resource script but not in the manifest.
  VersionSpec raised = GoodVersion();
  raised.fileVersion[1] = raised.productVersion[1] = 1;
  raised.strings[1].second = u"1.1.0.0";
  raised.strings[5].second = u"1.1.0.0";
  PeSpec spec = FullSpec();
  spec.resources[1].data = BuildVersionInfo(raised);
  const Problems problems = CheckResources(Parse(BuildPe(spec)));
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems.front().find("manifest names version 1.0.0.0"), std::string::npos);
}

TEST(PackagingChecks, SizeLeavesOutThePayloads) {
  const ByteVector file = BuildPe(FullSpec());
  const Image image = Parse(file);
  const SizeReport fits = CheckSize(image, file.size(), file.size() - 400, {"GRA3", "DAT2"});
  EXPECT_EQ(fits.payloadBytes, 400u);
  EXPECT_EQ(fits.withoutPayloads, file.size() - 400);
  EXPECT_TRUE(fits.problems.empty());

  EXPECT_EQ(CheckSize(image, file.size(), file.size() - 401, {"GRA3", "DAT2"}).problems.size(), 1u);
  // A payload that is not there must not make the check pass by counting as zero bytes.
  EXPECT_EQ(CheckSize(image, file.size(), file.size(), {"GRA3", "DAT9"}).problems.size(), 1u);
}

// Runs every reader and check on bytes that may be damaged: a PeFormatError is the only way out.
void ReadAll(const ByteVector& bytes) {
  const Image image = Parse(bytes);
  CheckImports(image);
  CheckHeader(image, Arch::X86_64);
  CheckResources(image);
  CheckSize(image, bytes.size(), 0, {"GRA3", "DAT2"});
}

TEST(PeImage, DamagedFilesFailCleanly) {
  // The manifest text is only scanned, not navigated; a short one keeps the run quick.
  PeSpec spec = FullSpec();
  spec.resources[0].data = Bytes("<assembly><supportedOS Id=\"x\"/></assembly>\n");
  const ByteVector good = BuildPe(spec);
  ASSERT_NO_THROW(ReadAll(good));

  // The file ends with resource data and then zeros up to the file alignment; every file cut
  // before the end of that data lacks something the reader needs.
  std::size_t dataEnd = good.size();
  while (good[dataEnd - 1] == 0) {
    --dataEnd;
  }
  for (std::size_t length = 0; length < dataEnd; length += 7) {
    const ByteVector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(ReadAll(cut), PeFormatError) << "length " << length;
  }

  // Every byte set to values that make sizes and offsets huge or zero. Most such changes hit
  // padding or text and still parse; none may crash or throw anything else.
  const std::size_t directoriesEnd = dataEnd;
  std::vector<bool> caught(directoriesEnd, false);
  for (std::size_t at = 0; at < directoriesEnd; ++at) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
      ByteVector bad = good;
      if (bad[at] == value) {
        continue;
      }
      bad[at] = value;
      try {
        ReadAll(bad);
      } catch (const PeFormatError&) {
        caught[at] = true;
      }
    }
  }
  // The two signatures and the optional header's magic.
  for (const std::size_t at : {0x00, 0x40, 0x58}) {
    EXPECT_TRUE(caught[at]) << "byte " << at;
  }
}

TEST(PeImage, ResourceTreeThatPointsAtItselfEnds) {
  // A directory whose one entry points back at the root: the depth limit stops the walk.
  PeSpec spec;
  spec.resources = {{10, {}, 1, {}, 0, ByteVector(4, 0)}};
  ByteVector file = BuildPe(spec);
  const std::size_t rootEntryTarget = 0x400 + 16 + 4;  // the type entry's offset field
  file[rootEntryTarget + 0] = 0;
  file[rootEntryTarget + 1] = 0;
  file[rootEntryTarget + 2] = 0;
  file[rootEntryTarget + 3] = 0x80;
  EXPECT_THROW(Parse(file), PeFormatError);
}

TEST(PeImage, Utf16Conversion) {
  EXPECT_EQ(Utf16ToUtf8(u"SETUP『カ』\U0001F600"), "SETUP『カ』\U0001F600");
  EXPECT_THROW(Utf16ToUtf8(std::u16string(1, u'\xD800')), PeFormatError);
  EXPECT_THROW(Utf16ToUtf8(std::u16string(1, u'\xDC00')), PeFormatError);
}

}  // namespace
}  // namespace setup::pe
