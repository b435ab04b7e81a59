// The setting against Wine's registry: the cases shared with the in-memory store (SettingCases.h),
// and data only the system's registry can hold.
#include <windows.h>

#include <gtest/gtest.h>

#include "RealSystem.h"
#include "SettingCases.h"

namespace setup::gamefolder::testing {
namespace {

class SettingInRegistry : public RealTwin {};
TEST_P(SettingInRegistry, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, SettingInRegistry, ::testing::ValuesIn(SettingTwinCases()), TwinCaseName);

class SettingInWineRegistry : public ::testing::Test {
protected:
    void SetUp() override { system.Prepare(); }
    void TearDown() override { system.CleanUp(); }

    RealSystem system;
};

// REG_SZ of an odd number of bytes, written as UTF-16: half a character at the end.
TEST_F(SettingInWineRegistry, AStringWithHalfAWideCharacterReadsAsAString) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t odd[] = L"F:\\G";
    ASSERT_EQ(RegSetValueExW(key, L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), 7), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string read = ReadGameFolder(system.Parts());
    EXPECT_EQ(read.substr(0, 3), "F:\\");
    EXPECT_LE(read.size(), 4u);
}

}  // namespace
}  // namespace setup::gamefolder::testing
