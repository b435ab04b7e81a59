// The shared cases' system as a script (TestSystem.h): the drives that with-test-drives.sh makes
// under Wine, as a scripted file system, and an in-memory registry.
#pragma once

#include <gtest/gtest.h>

#include "MemoryRegistry.h"
#include "ScriptedFileSystem.h"
#include "TestSystem.h"

namespace setup::gamefolder::testing {

// Backs the shared cases with in-memory drives and an in-memory registry. The constructor lays out
// the fixed set of drives, a case then adds its own tree and keys through the overrides, and Parts
// gives the code under test the same two members that the case inspects afterwards.
class ScriptedSystem : public TestSystem {
public:
    ScriptedSystem() {
        // B: and Z: hold the executable on drives that are not fixed, so a search that entered B:
        // would stop there before reaching C:.
        fs.Drive('B', kCdRom);
        fs.Add({"B:\\KLDN.EXE"});
        fs.Drive('C', kDriveFixed);
        fs.Add({"C:\\users\\", "C:\\windows\\", "C:\\windows\\system32\\", "C:\\windows\\system32\\kernel32.dll"});
        fs.Drive('D', kDriveFixed);
        fs.Drive('E', kDriveFixed);
        fs.Drive('H', kDriveFixed);
        // Wine reports no reparse tag for its links.
        fs.Add({"H:\\loop\\"});
        // Tag 0 leaves the reparse attribute as the only mark of a link. Followed, back and again
        // would each lead to loop once more, without end.
        fs.Link("H:\\loop\\back", "H:\\loop", 0);
        fs.Link("H:\\loop\\again", "H:", 0);
        std::string deep = "H:\\deep";
        fs.Add({deep + "\\"});
        // Each level adds 51 characters to the 7 of "H:\deep", giving 58, 109, 160, 211 and 262.
        // With "\*.*" the fourth folder's pattern has 215 and can be listed; the fifth's has 266,
        // over the limit of 259, so its executable stays out of reach.
        for (char c : {'a', 'b', 'c', 'd', 'e'}) {
            deep += "\\" + std::string(50, c);
            fs.Add({deep + "\\"});
        }
        fs.Add({deep + "\\KLDN.EXE"});
        fs.Drive('Z', kRemote);
        fs.Add({"Z:\\KLDN.EXE"});
    }

    void Make(const std::vector<AnsiString>& paths) override { fs.Add(paths); }
    void HideAsSystem(const AnsiString& path) override { fs.SetAttributes(path, kAttrHidden | kAttrSystem); }
    void SetCurrentFolder(const AnsiString& folder) override { fs.SetCurrentFolder(folder); }
    GameFolderSystem Parts() override { return {registry, fs}; }

    void MakeKey(const AnsiString& path) override {
        RegistryApi::Key key = 0;
        ASSERT_TRUE(registry.CreateKey(registry.CurrentUser(), path, key)) << path;
        // Left open, this key would count against the case in TearDown.
        registry.CloseKey(key);
    }
    void PutValue(const AnsiString& path, const AnsiString& name, std::uint32_t type,
                  const std::string& data) override {
        // The bytes go in unchanged, so a string's closing NUL must already be in data.
        registry.PutValue(path, name, {type, std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    std::optional<RawValue> Value(const AnsiString& path, const AnsiString& name) override {
        const auto* value = registry.FindValue(path, name);
        if (value == nullptr) return std::nullopt;
        return RawValue{value->type, std::string(value->data.begin(), value->data.end())};
    }
    bool KeyExists(const AnsiString& path) override { return registry.KeyExists(path); }
    std::size_t ValueCount(const AnsiString& path) override { return registry.ValueCount(path); }
    void MakeSubkeyUncreatable() override {
        // Only the exact name KLDN fails, under whatever parent key.
        registry.failCreate = [](RegistryApi::Key, const AnsiString& name) { return name == "KLDN"; };
    }

    ScriptedFileSystem fs;
    FaultyRegistry registry;
};

// The shared cases against the script. Every enumeration the code opened and every key it opened
// is closed again at the end.
class ScriptedTwin : public ::testing::TestWithParam<TwinCase> {
protected:
    // Runs even after a fatal assertion in the case, so leaks on early exits show too.
    void TearDown() override {
        EXPECT_EQ(system.fs.OpenEnumerations(), 0u) << "an enumeration was left open";
        EXPECT_EQ(system.registry.OpenKeys(), 0u) << "a key was left open";
    }
    void RunCase() { GetParam().run(system); }

    ScriptedSystem system;
};

}  // namespace setup::gamefolder::testing
