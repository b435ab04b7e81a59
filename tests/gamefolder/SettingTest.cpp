// The setting's logic over the in-memory store: what a read makes of the data it meets, what a
// write stores, the four registry errors, and that no key stays open.
#include "gamefolder/GameFolderSetting.h"

#include <gtest/gtest.h>

#include <functional>

#include "gamefolder/MemoryRegistry.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

const char kKey[] = "Software\\ROKEM";
const char kSubkey[] = "Software\\ROKEM\\KLDN";

using Bytes = std::vector<std::uint8_t>;
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The store with one call failing on demand.
class FaultyRegistry : public MemoryRegistry {
public:
    std::function<bool(Key parent, const AnsiString& name)> failCreate;
    bool failSet = false;
    std::function<void(MemoryRegistry&)> beforeDataRead;  // runs between the size and the data query

    bool CreateKey(Key parent, const AnsiString& name, Key& opened) override {
        if (failCreate && failCreate(parent, name)) return false;
        return MemoryRegistry::CreateKey(parent, name, opened);
    }
    bool SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override {
        return !failSet && MemoryRegistry::SetValue(key, name, type, data, size);
    }
    bool QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                    std::uint32_t& size) override {
        if (data != nullptr && beforeDataRead) beforeDataRead(*this);
        return MemoryRegistry::QueryValue(key, name, type, data, size);
    }
};

class Setting : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(registry.OpenKeys(), 0u) << "a key was left open"; }

    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const ERegistryException& e) {
            return e.Message();
        }
        return "<no error>";
    }

    FaultyRegistry registry;
    RegistryOverride use{registry};
};

TEST_F(Setting, AMissingKeySubkeyOrValueReadsAsEmptyAndOnlyTheKeyIsCreated) {
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_TRUE(registry.KeyExists(kKey));
    EXPECT_FALSE(registry.KeyExists(kSubkey));

    registry.PutValue(kSubkey, "Other", {kRegSz, B(std::string("x\0", 2))});
    EXPECT_EQ(ReadGameFolder(), "");
}

TEST_F(Setting, ReadsStringDataUpToItsFirstNul) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string data;
        std::string read;
    };
    const Case cases[] = {
        {"stored by us", kRegSz, std::string("C:\\Games\\KLDN\\\0", 15), "C:\\Games\\KLDN\\"},
        {"expandable, not expanded", kRegExpandSz, std::string("%ProgramFiles%\\KLDN\\\0", 21),
         "%ProgramFiles%\\KLDN\\"},
        {"NUL in the middle", kRegSz, std::string("D:\\A\0B\\\0", 8), "D:\\A"},
        {"no terminating NUL", kRegSz, "E:\\KLDN", "E:\\KLDN"},
        {"one byte without NUL", kRegSz, "D", "D"},
        {"zero bytes", kRegSz, "", ""},
        {"a lone NUL", kRegSz, std::string("\0", 1), ""},
        {"Shift-JIS bytes, trail byte 0x5C", kRegSz, std::string("C:\\\x83\x5C\x83\x74\x83\x67\\\0", 11),
         "C:\\\x83\x5C\x83\x74\x83\x67\\"},
        {"64 KB without NUL", kRegSz, std::string(65536, 'k'), std::string(65536, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry.PutValue(kSubkey, "GameDir", {c.type, B(c.data)});
        EXPECT_EQ(ReadGameFolder(), c.read);
    }
}

TEST_F(Setting, AValueOfAnotherTypeIsAnError) {
    for (const std::uint32_t type : {kRegDword, kRegBinary, kRegMultiSz, 0u /* REG_NONE */}) {
        SCOPED_TRACE(type);
        registry.PutValue(kSubkey, "GameDir", {type, B(std::string("C:\\\0\0", 5))});
        EXPECT_EQ(ErrorOf([] { ReadGameFolder(); }), "'GameDir' のデータ型が不正です");
    }
}

TEST_F(Setting, StoringAppendsOneSeparatorAndANulAndReplacesTheLastValue) {
    StoreGameFolder("C:\\Games\\KLDN");
    EXPECT_TRUE(registry.KeyExists(kSubkey));
    const auto* value = registry.FindValue(kSubkey, "GameDir");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, kRegSz);
    EXPECT_EQ(value->data, B(std::string("C:\\Games\\KLDN\\\0", 15)));
    EXPECT_EQ(ReadGameFolder(), "C:\\Games\\KLDN\\");

    StoreGameFolder("D:");
    EXPECT_EQ(registry.FindValue(kSubkey, "GameDir")->data, B(std::string("D:\\\0", 4)));
    EXPECT_EQ(ReadGameFolder(), "D:\\");
}

TEST_F(Setting, RegistryFailuresRaiseTheirMessages) {
    // The subkey cannot be created.
    registry.failCreate = [](RegistryApi::Key, const AnsiString& name) { return name == "KLDN"; };
    EXPECT_EQ(ErrorOf([] { StoreGameFolder("C:"); }), "キー KLDN の作成に失敗しました");
    registry.failCreate = nullptr;

    // The value cannot be set.
    registry.failSet = true;
    EXPECT_EQ(ErrorOf([] { StoreGameFolder("C:"); }), "'GameDir' の設定に失敗しました");
    registry.failSet = false;

    // The data grows between the size query and the read: the read no longer fits.
    registry.PutValue(kSubkey, "GameDir", {kRegSz, B(std::string("C:\\\0", 4))});
    registry.beforeDataRead = [](MemoryRegistry& r) {
        r.PutValue(kSubkey, "GameDir", {kRegSz, B(std::string("C:\\Longer\\\0", 11))});
    };
    EXPECT_EQ(ErrorOf([] { ReadGameFolder(); }), "'GameDir' の取得に失敗しました");

    // It shrinks: only what the read returned counts.
    registry.PutValue(kSubkey, "GameDir", {kRegSz, B("D:\\Games\\KLDN")});
    registry.beforeDataRead = [](MemoryRegistry& r) { r.PutValue(kSubkey, "GameDir", {kRegSz, B("D:\\G")}); };
    EXPECT_EQ(ReadGameFolder(), "D:\\G");

    // It changes type.
    registry.PutValue(kSubkey, "GameDir", {kRegSz, B("D:\\Games")});
    registry.beforeDataRead = [](MemoryRegistry& r) { r.PutValue(kSubkey, "GameDir", {kRegBinary, B("D:\\G")}); };
    EXPECT_EQ(ErrorOf([] { ReadGameFolder(); }), "'GameDir' のデータ型が不正です");
}

TEST_F(Setting, AKeyThatCannotBeOpenedReadsAsEmptyAndCannotBeWritten) {
    registry.PutValue(kSubkey, "GameDir", {kRegSz, B(std::string("C:\\\0", 4))});
    registry.failCreate = [](RegistryApi::Key, const AnsiString& name) { return name == kKey; };
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_EQ(ErrorOf([] { StoreGameFolder("C:"); }), "キー KLDN の作成に失敗しました");
}

TEST_F(Setting, TheIniAccessorReadsOtherSectionsAndDefaults) {
    registry.PutValue("Software\\ROKEM\\Other", "Name", {kRegSz, B(std::string("v\0", 2))});
    TRegIniFile ini(kKey);
    EXPECT_EQ(ini.ReadString("Other", "Name", "d"), "v");
    EXPECT_EQ(ini.ReadString("Other", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Missing", "Name", "d"), "d");
    EXPECT_EQ(registry.OpenKeys(), 1u);  // the accessor's own key, until it is destroyed
}

}  // namespace
}  // namespace setup::gamefolder
