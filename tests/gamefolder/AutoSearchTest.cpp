// The search logic over a scripted file system: the cases shared with the search on real drives
// under Wine (SearchCases.h), and what only a script can show: the exact order of every call,
// drive types Wine does not make, links of every kind, and errors on demand.
#include "gamefolder/AutoSearch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "MemoryRegistry.h"
#include "RecordingHost.h"
#include "ScriptedFileSystem.h"
#include "ScriptedSystem.h"
#include "SearchCases.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder::testing {
namespace {

using Strings = std::vector<std::string>;

class SearchOnScriptedDrives : public ScriptedTwin {};
TEST_P(SearchOnScriptedDrives, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, SearchOnScriptedDrives, ::testing::ValuesIn(SearchTwinCases()), TwinCaseName);

class AutoSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // Left over from an earlier search: a new one must not trust them.
        SearchStop = true;
        FoundFolder = "X:\\stale";
    }
    void TearDown() override { EXPECT_EQ(fs.OpenEnumerations(), 0u) << "an enumeration was left open"; }

    // The stored setting, raw, as the registry holds it.
    std::string StoredData() const {
        const auto* value = registry.FindValue("Software\\ROKEM\\KLDN", "GameDir");
        return value == nullptr ? "<none>" : std::string(value->data.begin(), value->data.end());
    }

    MemoryRegistry registry;
    ScriptedFileSystem fs;
    GameFolderSystem parts{registry, fs};
    RecordingHost host;
};

TEST_F(AutoSearch, WalksDepthFirstInFileSystemOrderShowingEachFolderBeforeReadingIt) {
    fs.Drive('C', kDriveFixed);
    // Deliberately not in alphabetical order: nothing may be sorted.
    fs.Add({"C:\\zeta\\", "C:\\readme.txt", "C:\\alpha\\"});
    fs.Add({"C:\\zeta\\b\\", "C:\\zeta\\a.dat", "C:\\zeta\\a\\"});
    fs.Add({"C:\\zeta\\b\\deep\\"});

    SearchStop = false;
    SearchFolder("C:", host, parts);

    EXPECT_EQ(host.progress,
              (Strings{"C:", "C:\\zeta", "C:\\zeta\\b", "C:\\zeta\\b\\deep", "C:\\zeta\\a", "C:\\alpha"}));
    // Each folder is shown and the events handled before its first entry is read.
    EXPECT_EQ(fs.patterns, (Strings{"C:\\*.*", "C:\\zeta\\*.*", "C:\\zeta\\b\\*.*", "C:\\zeta\\b\\deep\\*.*",
                                    "C:\\zeta\\a\\*.*", "C:\\alpha\\*.*"}));
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 4),
              (Strings{"show C:", "pump", "show C:\\zeta", "pump"}));
    EXPECT_EQ(host.calls.size(), 2 * host.progress.size());
    EXPECT_FALSE(SearchStop);
    EXPECT_EQ(FoundFolder, "X:\\stale");  // SearchFolder alone does not reset it
}

TEST_F(AutoSearch, TheFirstMatchInDepthFirstOrderWinsAndEndsTheWalkOnEveryLevel) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::string found;
        std::vector<std::string> progress;
    };
    const Case cases[] = {
        {"file before subfolder",
         {"C:\\g\\", "C:\\g\\KLDN.EXE", "C:\\g\\sub\\", "C:\\g\\sub\\KLDN.EXE", "C:\\later\\"},
         "C:\\g",
         {"C:", "C:\\g"}},
        {"subfolder before file",
         {"C:\\g\\", "C:\\g\\sub\\", "C:\\g\\sub\\KLDN.EXE", "C:\\g\\KLDN.EXE", "C:\\later\\"},
         "C:\\g\\sub",
         {"C:", "C:\\g", "C:\\g\\sub"}},
        {"deeper match first",
         {"C:\\a\\", "C:\\a\\b\\", "C:\\a\\b\\kldn.exe", "C:\\KLDN.EXE"},
         "C:\\a\\b",
         {"C:", "C:\\a", "C:\\a\\b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFileSystem tree;
        tree.Drive('C', kDriveFixed);
        tree.Drive('D', kDriveFixed);
        tree.Add(c.entries);
        tree.Add({"D:\\KLDN.EXE"});
        RecordingHost watcher;
        EXPECT_TRUE(SearchFixedDrives(watcher, {registry, tree}));
        EXPECT_EQ(FoundFolder, c.found);
        EXPECT_EQ(watcher.progress, c.progress);
        EXPECT_EQ(tree.OpenEnumerations(), 0u);
        EXPECT_EQ(tree.driveQueries, (Strings{"A:", "B:", "C:"}));  // no later drive is looked at
    }
    const auto* value = registry.FindValue("Software\\ROKEM\\KLDN", "GameDir");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value->data.begin(), value->data.end()), std::string("C:\\a\\b\\\0", 8));
}

TEST_F(AutoSearch, SearchesOnlyFixedDrivesFromAToZAndTheFirstDriveWithAMatchWins) {
    fs.Drive('A', kRemovable);
    fs.Drive('B', kCdRom);
    fs.Drive('C', kDriveFixed);
    fs.Drive('D', kDriveFixed);
    fs.Drive('E', kDriveFixed);
    fs.Drive('F', kRemote);
    fs.Drive('G', kRamDisk);
    fs.Add({"A:\\KLDN.EXE", "B:\\KLDN.EXE", "C:\\win\\", "D:\\game\\", "D:\\game\\KLDN.EXE", "E:\\KLDN.EXE"});

    EXPECT_TRUE(SearchFixedDrives(host, parts));

    EXPECT_EQ(host.progress, (Strings{"C:", "C:\\win", "D:", "D:\\game"}));
    EXPECT_EQ(FoundFolder, "D:\\game");
    EXPECT_TRUE(SearchStop);
    EXPECT_EQ(fs.driveQueries, (Strings{"A:", "B:", "C:", "D:"}));
    EXPECT_EQ(StoredData(), std::string("D:\\game\\\0", 9));
    EXPECT_EQ(ReadGameFolder(parts), "D:\\game\\");
}

TEST_F(AutoSearch, NoFixedDriveShowsNothing) {
    fs.Drive('A', kRemovable);
    fs.Drive('D', kCdRom);
    fs.Add({"D:\\KLDN.EXE"});

    EXPECT_FALSE(SearchFixedDrives(host, parts));

    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(fs.patterns.empty());
    EXPECT_EQ(FoundFolder, "");
}

TEST_F(AutoSearch, AnUnreadableFolderIsPassedOverAndItsNextSiblingSearched) {
    fs.Drive('C', kDriveFixed);
    fs.Drive('D', kDriveFixed);
    fs.Drive('E', kDriveFixed);
    fs.Add({"C:\\locked\\", "C:\\locked\\KLDN.EXE", "C:\\open\\", "D:\\KLDN.EXE", "E:\\game\\", "E:\\game\\KLDN.EXE"});
    fs.Unreadable("C:\\locked");
    fs.Unreadable("D:");  // a drive whose root cannot be read contributes nothing

    EXPECT_TRUE(SearchFixedDrives(host, parts));

    EXPECT_EQ(host.progress, (Strings{"C:", "C:\\locked", "C:\\open", "D:", "E:", "E:\\game"}));
    EXPECT_EQ(FoundFolder, "E:\\game");
}

TEST_F(AutoSearch, AnAbortInsidePumpEventsStopsEverythingAtOnce) {
    fs.Drive('C', kDriveFixed);
    fs.Drive('D', kDriveFixed);
    // The walk is inside C:\a\b when the user clicks; later entries of every open folder, and
    // drive D, hold the executable.
    fs.Add({"C:\\a\\", "C:\\KLDN.EXE", "C:\\a\\b\\", "C:\\a\\KLDN.EXE", "C:\\a\\b\\c\\", "C:\\a\\b\\KLDN.EXE",
            "D:\\KLDN.EXE"});
    host.onPump = [](int shown) {
        if (shown == 3) SearchStop = true;
    };

    WatchedPlatform watched(fs);
    EXPECT_FALSE(SearchFixedDrives(host, {registry, watched}));

    EXPECT_EQ(host.progress, (Strings{"C:", "C:\\a", "C:\\a\\b"}));
    EXPECT_TRUE(SearchStop);
    EXPECT_EQ(FoundFolder, "");
    EXPECT_EQ(fs.patterns, (Strings{"C:\\*.*", "C:\\a\\*.*"}));  // C:\a\b was never read
    EXPECT_EQ(watched.readsAfterStop, 0);  // nor the entries after C:\a\b and C:\a
    EXPECT_EQ(StoredData(), "<none>");
}

TEST_F(AutoSearch, AnAbortWhileTheRootIsShownReadsNoEntryAtAll) {
    fs.Drive('C', kDriveFixed);
    fs.Add({"C:\\KLDN.EXE"});
    host.onPump = [](int) { SearchStop = true; };

    EXPECT_FALSE(SearchFixedDrives(host, parts));
    EXPECT_TRUE(fs.patterns.empty());
    EXPECT_EQ(host.progress, (Strings{"C:"}));
}

TEST_F(AutoSearch, AnErrorFromTheHostLeavesEveryEnumerationClosed) {
    fs.Drive('C', kDriveFixed);
    fs.Add({"C:\\a\\", "C:\\a\\b\\", "C:\\a\\b\\c\\"});
    host.onPump = [](int shown) {
        if (shown == 4) throw std::runtime_error("window gone");
    };
    EXPECT_THROW(SearchFixedDrives(host, parts), std::runtime_error);
    EXPECT_EQ(fs.patterns.size(), 3u);  // three were open when it was thrown; TearDown checks them
}

TEST_F(AutoSearch, AFailureToStoreTheFolderReachesTheHost) {
    class ReadOnlyRegistry : public MemoryRegistry {
        bool SetValue(Key, const AnsiString&, std::uint32_t, const std::uint8_t*, std::uint32_t) override {
            return false;
        }
    } readOnly;
    fs.Drive('C', kDriveFixed);
    fs.Add({"C:\\KLDN.EXE"});

    try {
        SearchFixedDrives(host, {readOnly, fs});
        FAIL() << "nothing was thrown";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "'GameDir' の設定に失敗しました");
    }
    EXPECT_EQ(FoundFolder, "C:");
}

TEST_F(AutoSearch, AStoppedOrEmptySearchFolderDoesNothing) {
    fs.Drive('C', kDriveFixed);
    fs.Add({"C:\\KLDN.EXE"});
    SearchStop = true;
    SearchFolder("C:", host, parts);
    SearchStop = false;
    SearchFolder("", host, parts);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(fs.patterns.empty());
}

// Junctions and symbolic links are not followed: two links back to an ancestor would make the
// walk endless. A cloud-file placeholder is an ordinary folder and is searched; the target of a
// link on a fixed drive is found through its own path.
TEST_F(AutoSearch, FollowsNoFolderLinkButSearchesCloudPlaceholders) {
    constexpr std::uint32_t kSymlink = 0xA000000C, kJunction = 0xA0000003, kCloud = 0x9000001A, kCloud3 = 0x9000301A,
                            kUnknownTag = 0;  // Wine reports no tag
    fs.Drive('C', kDriveFixed);
    fs.Add({"C:\\Loop\\"});
    fs.Link("C:\\Loop\\again", "C:\\Loop", kSymlink);
    fs.Link("C:\\Loop\\twice", "C:\\Loop", kJunction);
    fs.Link("C:\\Loop\\wine", "C:\\Loop", kUnknownTag);
    fs.Link("C:\\Documents and Settings", "C:\\Users", kJunction);
    fs.Add({"C:\\OneDrive\\"});
    fs.Link("C:\\OneDrive\\Photos", "C:\\Cloud\\Photos", kCloud);
    fs.Link("C:\\OneDrive\\Docs", "C:\\Cloud\\Docs", kCloud3);
    fs.Add({"C:\\Cloud\\", "C:\\Cloud\\Photos\\", "C:\\Cloud\\Docs\\", "C:\\Cloud\\Docs\\readme.txt"});
    fs.Add({"C:\\Users\\", "C:\\Users\\player\\", "C:\\Users\\player\\KLDN.EXE"});

    EXPECT_TRUE(SearchFixedDrives(host, parts));
    EXPECT_EQ(FoundFolder, "C:\\Users\\player");
    EXPECT_EQ(host.progress,
              (Strings{"C:", "C:\\Loop", "C:\\OneDrive", "C:\\OneDrive\\Photos", "C:\\OneDrive\\Docs", "C:\\Cloud",
                       "C:\\Cloud\\Photos", "C:\\Cloud\\Docs", "C:\\Users", "C:\\Users\\player"}));
}

}  // namespace
}  // namespace setup::gamefolder::testing
