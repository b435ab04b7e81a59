// The setting's logic over the in-memory store: the cases shared with Wine's registry
// (SettingCases.h), and what only failures on demand show: the registry errors, and that no key
// stays open.
#include "gamefolder/GameFolderSetting.h"

#include <gtest/gtest.h>

#include <functional>

#include "MemoryRegistry.h"
#include "ScriptedSystem.h"
#include "SettingCases.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class SettingInStore : public ScriptedTwin {};
TEST_P(SettingInStore, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, SettingInStore, ::testing::ValuesIn(SettingTwinCases()), TwinCaseName);

class Setting : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(registry.OpenKeys(), 0u) << "a key was left open"; }

    FaultyRegistry registry;
    ScriptedFileSystem fs;
    GameFolderSystem parts{registry, fs};
};

TEST_F(Setting, RegistryFailuresRaiseTheirMessages) {
    // The subkey cannot be created.
    registry.failCreate = [](RegistryApi::Key, const AnsiString& name) { return name == "KLDN"; };
    EXPECT_EQ(RegistryErrorOf([&] { StoreGameFolder("C:", parts); }), "キー KLDN の作成に失敗しました");
    registry.failCreate = nullptr;

    // The value cannot be set.
    registry.failSet = true;
    EXPECT_EQ(RegistryErrorOf([&] { StoreGameFolder("C:", parts); }), "'GameDir' の設定に失敗しました");
    registry.failSet = false;

    // The data grows between the size query and the read: the read no longer fits.
    registry.PutValue(kSettingSubkey, "GameDir", {kRegSz, B(std::string("C:\\\0", 4))});
    registry.beforeDataRead = [](MemoryRegistry& r) {
        r.PutValue(kSettingSubkey, "GameDir", {kRegSz, B(std::string("C:\\Longer\\\0", 11))});
    };
    EXPECT_EQ(RegistryErrorOf([&] { ReadGameFolder(parts); }), "'GameDir' の取得に失敗しました");

    // It shrinks: only what the read returned counts.
    registry.PutValue(kSettingSubkey, "GameDir", {kRegSz, B("D:\\Games\\KLDN")});
    registry.beforeDataRead = [](MemoryRegistry& r) { r.PutValue(kSettingSubkey, "GameDir", {kRegSz, B("D:\\G")}); };
    EXPECT_EQ(ReadGameFolder(parts), "D:\\G");

    // It changes type.
    registry.PutValue(kSettingSubkey, "GameDir", {kRegSz, B("D:\\Games")});
    registry.beforeDataRead = [](MemoryRegistry& r) {
        r.PutValue(kSettingSubkey, "GameDir", {kRegBinary, B("D:\\G")});
    };
    EXPECT_EQ(RegistryErrorOf([&] { ReadGameFolder(parts); }), "'GameDir' のデータ型が不正です");
}

TEST_F(Setting, AKeyThatCannotBeOpenedReadsAsEmptyAndCannotBeWritten) {
    registry.PutValue(kSettingSubkey, "GameDir", {kRegSz, B(std::string("C:\\\0", 4))});
    registry.failCreate = [](RegistryApi::Key, const AnsiString& name) { return name == kSettingKey; };
    EXPECT_EQ(ReadGameFolder(parts), "");
    EXPECT_EQ(RegistryErrorOf([&] { StoreGameFolder("C:", parts); }), "キー KLDN の作成に失敗しました");
}

TEST_F(Setting, TheIniAccessorReadsOtherSectionsAndDefaults) {
    registry.PutValue("Software\\ROKEM\\Other", "Name", {kRegSz, B(std::string("v\0", 2))});
    TRegIniFile ini(kSettingKey, registry);
    EXPECT_EQ(ini.ReadString("Other", "Name", "d"), "v");
    EXPECT_EQ(ini.ReadString("Other", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Missing", "Name", "d"), "d");
    EXPECT_EQ(registry.OpenKeys(), 1u);  // the accessor's own key, until it is destroyed
}

#ifndef _WIN32
// The native build has no registry of its own: the entry points on the system's own parts read the
// setting as missing and cannot write it.
TEST(SettingWithoutAStore, ReadsAsEmptyAndCannotBeWritten) {
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_EQ(RegistryErrorOf([] { StoreGameFolder("C:\\Games"); }), "キー KLDN の作成に失敗しました");
    EXPECT_EQ(ReadGameFolder(), "");
}
#endif

}  // namespace
}  // namespace setup::gamefolder::testing
