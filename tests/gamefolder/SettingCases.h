// The game folder setting, case by case, on either side's registry (TestSystem.h): what a read
// makes of the data it meets, what a write stores, and the error of a key that cannot be made.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSystem.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/RegIniFile.h"
#include "gamefolder/Registry.h"

namespace setup::gamefolder::testing {

// Puts raw bytes and type codes into a registry through TestSystem, calls ReadGameFolder or
// StoreGameFolder, and compares the text returned, the bytes stored or the error raised. Because
// setup and inspection go through the TestSystem passed in, the same functions serve the in-memory
// store and Wine's registry. A case begins without the key Software\ROKEM, and what one step
// writes is still there for the next, so the order of steps within a case matters.
// SettingTwinCases hands the cases to the parameterized suites of both sides.
inline const char kSettingKey[] = "Software\\ROKEM";
inline const char kSettingSubkey[] = "Software\\ROKEM\\KLDN";

// Turns an exception into a string that one EXPECT_EQ can compare. Only ERegistryException is
// caught; another exception type passes through and fails the test by itself.
inline std::string RegistryErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    // Differs from the messages the cases expect, so an action that wrongly succeeds fails the
    // comparison.
    return "<no error>";
}

inline void AMissingKeySubkeyOrValueReadsAsEmptyAndOnlyTheKeyIsCreated(TestSystem& system) {
    EXPECT_EQ(ReadGameFolder(system.Parts()), "");
    EXPECT_TRUE(system.KeyExists(kSettingKey));
    EXPECT_EQ(system.ValueCount(kSettingKey), 0u);
    EXPECT_FALSE(system.KeyExists(kSettingSubkey));

    ASSERT_NO_FATAL_FAILURE(system.MakeKey(kSettingSubkey));
    EXPECT_EQ(ReadGameFolder(system.Parts()), "");
    EXPECT_EQ(system.ValueCount(kSettingSubkey), 0u);

    system.PutValue(kSettingSubkey, "Other", kRegSz, std::string("x\0", 2));
    EXPECT_EQ(ReadGameFolder(system.Parts()), "");
}

inline void StringDataReadsUpToItsFirstNul(TestSystem& system) {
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
        {"expandable, a system folder", kRegExpandSz, std::string("%SystemRoot%\\KLDN\\\0", 19),
         "%SystemRoot%\\KLDN\\"},
        {"NUL in the middle", kRegSz, std::string("D:\\A\0B\\\0", 8), "D:\\A"},
        {"no terminating NUL", kRegSz, "E:\\KLDN", "E:\\KLDN"},
        {"one byte without NUL", kRegSz, "D", "D"},
        {"zero bytes", kRegSz, "", ""},
        {"a lone NUL", kRegSz, std::string("\0", 1), ""},
        {"Shift-JIS bytes, trail byte 0x5C", kRegSz, std::string("C:\\\x83\x5C\x83\x74\x83\x67\\\0", 11),
         "C:\\\x83\x5C\x83\x74\x83\x67\\"},
        {"64 KB", kRegSz, std::string(65535, 'k') + '\0', std::string(65535, 'k')},
        {"64 KB without NUL", kRegSz, std::string(65536, 'k'), std::string(65536, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system.PutValue(kSettingSubkey, "GameDir", c.type, c.data);
        EXPECT_EQ(ReadGameFolder(system.Parts()), c.read);
    }
}

inline void AValueOfAnotherTypeIsAnError(TestSystem& system) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string data;
    };
    const std::string path("C:\\\0\0", 5);
    const Case cases[] = {
        {"REG_DWORD", kRegDword, std::string("\x01\0\0\0", 4)},
        {"REG_DWORD of a path", kRegDword, path},
        {"REG_BINARY", kRegBinary, std::string("C:\\\0", 4)},
        {"REG_BINARY of a path", kRegBinary, path},
        {"REG_BINARY of 64 KB", kRegBinary, std::string(65536, '\xFF')},
        {"REG_MULTI_SZ", kRegMultiSz, std::string("C:\\\0D:\\\0\0", 9)},
        {"REG_MULTI_SZ of a path", kRegMultiSz, path},
        {"REG_NONE", 0, path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system.PutValue(kSettingSubkey, "GameDir", c.type, c.data);
        EXPECT_EQ(RegistryErrorOf([&] { ReadGameFolder(system.Parts()); }), "'GameDir' のデータ型が不正です");
    }
}

// One separator at the end, read by the lead-byte rule, then one NUL; each store replaces the last.
inline void StoringAppendsOneSeparatorAndANulAndReplacesTheLastValue(TestSystem& system) {
    struct Case {
        AnsiString folder;
        AnsiString stored;
    };
    // "ソ" ends in 0x5C in Shift-JIS, yet is no separator.
    const AnsiString soft = Utf8ToAnsi("C:\\ゲーム\\ソフト"), so = Utf8ToAnsi("D:\\ソ");
    const Case cases[] = {
        {"C:\\Games\\KLDN", "C:\\Games\\KLDN\\"},
        {"C:\\Games\\KLDN\\", "C:\\Games\\KLDN\\"},
        {soft, soft + "\\"},
        {so, so + "\\"},
        {"D:", "D:\\"},
        {"C:\\", "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        StoreGameFolder(c.folder, system.Parts());
        EXPECT_EQ(system.Value(kSettingSubkey, "GameDir"), RawValue(kRegSz, c.stored + '\0'));
        EXPECT_EQ(ReadGameFolder(system.Parts()), c.stored);
        EXPECT_EQ(system.ValueCount(kSettingSubkey), 1u);
    }
}

inline void ASubkeyThatCannotBeCreatedIsAnError(TestSystem& system) {
    ASSERT_NO_FATAL_FAILURE(system.MakeSubkeyUncreatable());
    EXPECT_EQ(RegistryErrorOf([&] { StoreGameFolder("C:", system.Parts()); }), "キー KLDN の作成に失敗しました");
    EXPECT_FALSE(system.KeyExists(kSettingSubkey));
    EXPECT_EQ(ReadGameFolder(system.Parts()), "");
}

// A case runs only if it is listed here. Each name becomes part of a test name, so it must be
// unique in the list.
inline std::vector<TwinCase> SettingTwinCases() {
    return {
        {"AMissingKeySubkeyOrValueReadsAsEmptyAndOnlyTheKeyIsCreated",
         AMissingKeySubkeyOrValueReadsAsEmptyAndOnlyTheKeyIsCreated},
        {"StringDataReadsUpToItsFirstNul", StringDataReadsUpToItsFirstNul},
        {"AValueOfAnotherTypeIsAnError", AValueOfAnotherTypeIsAnError},
        {"StoringAppendsOneSeparatorAndANulAndReplacesTheLastValue",
         StoringAppendsOneSeparatorAndANulAndReplacesTheLastValue},
        {"ASubkeyThatCannotBeCreatedIsAnError", ASubkeyThatCannotBeCreatedIsAnError},
    };
}

}  // namespace setup::gamefolder::testing
