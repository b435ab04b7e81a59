// The setting against Wine's registry. Each test starts with no Software\ROKEM at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

const char kKey[] = "Software\\ROKEM";
const char kSubkey[] = "Software\\ROKEM\\KLDN";

bool KeyExists(const char* path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

DWORD ValueCount(const char* path) {
    HKEY key;
    DWORD values = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return values;
}

// The raw value as the registry holds it: type and data bytes.
std::pair<DWORD, std::string> RawValue() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSubkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {0, "<no key>"};
    DWORD type = 0, size = 0;
    std::string data;
    if (RegQueryValueExA(key, "GameDir", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExA(key, "GameDir", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size);
    } else {
        data = "<no value>";
    }
    RegCloseKey(key);
    return {type, data};
}

void PutRaw(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "GameDir", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutRaw(DWORD type, const std::string& data) { PutRaw(type, data.data(), static_cast<DWORD>(data.size())); }

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "<no error>";
}

class SettingInRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u);
        const LONG r = RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) << r;
        ASSERT_FALSE(KeyExists(kKey));
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};

TEST_F(SettingInRegistry, MissingKeySubkeyOrValueReadAsEmptyLeavingTheKeyButNoSubkey) {
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_TRUE(KeyExists(kKey));
    EXPECT_EQ(ValueCount(kKey), 0u);
    EXPECT_FALSE(KeyExists(kSubkey));

    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_EQ(ValueCount(kSubkey), 0u);
}

TEST_F(SettingInRegistry, StoreThenReadGivesThePathWithOneSeparatorStoredWithOneNul) {
    // "C:\ゲーム\ソフト" in Shift-JIS; the trail byte of "ソ" is 0x5C.
    const std::string folder = "C:\\\x83\x51\x81\x5B\x83\x80\\\x83\x5C\x83\x74\x83\x67";
    StoreGameFolder(folder);
    EXPECT_EQ(ReadGameFolder(), folder + "\\");
    EXPECT_EQ(RawValue(), std::make_pair(DWORD{REG_SZ}, folder + "\\" + std::string(1, '\0')));

    StoreGameFolder("D:");
    EXPECT_EQ(ReadGameFolder(), "D:\\");
    EXPECT_EQ(RawValue(), std::make_pair(DWORD{REG_SZ}, std::string("D:\\\0", 4)));
    EXPECT_EQ(ValueCount(kSubkey), 1u);
}

TEST_F(SettingInRegistry, StringValuesReadUpToTheirFirstNul) {
    struct Case {
        const char* what;
        DWORD type;
        std::string data;
        std::string read;
    };
    const Case cases[] = {
        {"expandable, not expanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\KLDN\\\0", 19), "%SystemRoot%\\KLDN\\"},
        {"NUL in the middle", REG_SZ, std::string("D:\\A\0B\\\0", 8), "D:\\A"},
        {"no terminating NUL", REG_SZ, "E:\\KLDN", "E:\\KLDN"},
        {"one byte without NUL", REG_SZ, "D", "D"},
        {"zero bytes", REG_SZ, "", ""},
        {"64 KB", REG_SZ, std::string(65535, 'k') + '\0', std::string(65535, 'k')},
        {"64 KB without NUL", REG_SZ, std::string(65536, 'k'), std::string(65536, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutRaw(c.type, c.data);
        EXPECT_EQ(ReadGameFolder(), c.read);
    }
}

TEST_F(SettingInRegistry, OddRegistryDataGivesAStringOrTheTypeError) {
    // REG_SZ of an odd number of bytes, written as UTF-16: half a character at the end.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t odd[] = L"F:\\G";
    ASSERT_EQ(RegSetValueExW(key, L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), 7), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string read = ReadGameFolder();
    EXPECT_EQ(read.substr(0, 3), "F:\\");
    EXPECT_LE(read.size(), 4u);

    struct Case {
        const char* what;
        DWORD type;
        std::string data;
    };
    const Case cases[] = {
        {"REG_DWORD", REG_DWORD, std::string("\x01\0\0\0", 4)},
        {"REG_BINARY", REG_BINARY, std::string("C:\\\0", 4)},
        {"REG_MULTI_SZ", REG_MULTI_SZ, std::string("C:\\\0D:\\\0\0", 9)},
        {"REG_BINARY of 64 KB", REG_BINARY, std::string(65536, '\xFF')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutRaw(c.type, c.data);
        EXPECT_EQ(ErrorOf([] { ReadGameFolder(); }), "'GameDir' のデータ型が不正です");
    }
}

TEST_F(SettingInRegistry, ASubkeyThatCannotBeCreatedIsAnError) {
    // A volatile key can have no lasting subkey, so the store's creation of KLDN fails.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ErrorOf([] { StoreGameFolder("C:"); }), "キー KLDN の作成に失敗しました");
    EXPECT_FALSE(KeyExists(kSubkey));
    EXPECT_EQ(ReadGameFolder(), "");
}

}  // namespace
}  // namespace setup::gamefolder
