// The search on real folder trees on the drives with-test-drives.sh gives the prefix:
// C: the prefix's own, B: a CD-ROM, D: and E: fixed and rebuilt by each test, H: fixed with
// hostile trees, Z: a network drive.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "RealTree.h"
#include "RecordingHost.h"
#include "gamefolder/AutoSearch.h"
#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::EmptyFolder;
using testing::MakeTree;
using testing::RecordingHost;

bool OnDrive(const std::string& folder, char letter) {
    return folder.size() >= 2 && folder[0] == letter && folder[1] == ':';
}

std::vector<std::string> OnDrive(const std::vector<std::string>& folders, char letter) {
    std::vector<std::string> out;
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(out),
                 [letter](const std::string& f) { return OnDrive(f, letter); });
    return out;
}

// The system's operations, watched: which enumerations are open, and what is read once the
// host has stopped the search.
class WatchedPlatform : public SearchPlatform {
public:
    unsigned DriveType(const AnsiString& drive) override { return system_.DriveType(drive); }
    bool FindFirst(const AnsiString& pattern, std::uint32_t attributes, FindHandle& handle, DirEntry& entry) override {
        if (SearchStop) ++readsAfterStop;
        if (!system_.FindFirst(pattern, attributes, handle, entry)) return false;
        ++open;
        return true;
    }
    bool FindNext(FindHandle handle, DirEntry& entry) override {
        if (SearchStop) ++readsAfterStop;
        return system_.FindNext(handle, entry);
    }
    void FindClose(FindHandle handle) override {
        --open;
        system_.FindClose(handle);
    }
    void UpperCase(AnsiString& text) override { system_.UpperCase(text); }
    AnsiString FullPath(const AnsiString& path) override { return system_.FullPath(path); }

    int open = 0;
    int readsAfterStop = 0;

private:
    SearchPlatform& system_ = SystemSearchPlatform();
};

class SearchOnDrives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without the drives the wrapper script makes, every test below would be meaningless.
        auto& platform = SystemSearchPlatform();
        ASSERT_EQ(platform.DriveType("B:"), unsigned{DRIVE_CDROM}) << "run through with-test-drives.sh";
        ASSERT_EQ(platform.DriveType("C:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(platform.DriveType("D:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(platform.DriveType("E:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(platform.DriveType("H:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(platform.DriveType("Z:"), unsigned{DRIVE_REMOTE});
    }

    void SetUp() override {
        EmptyFolder("B:");
        EmptyFolder("D:");
        EmptyFolder("E:");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ROKEM");
        // The CD-ROM holds the game: a search that looked at it would always find it there.
        MakeTree({"B:\\KLDN.EXE"});
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ROKEM"); }

    void ExpectOnlyFixedDrivesEntered() {
        for (const auto& folder : host.progress) {
            EXPECT_FALSE(OnDrive(folder, 'B')) << folder;
            EXPECT_FALSE(OnDrive(folder, 'Z')) << folder;
        }
    }

    RecordingHost host;
};

TEST_F(SearchOnDrives, ExecutableInADriveRootIsStoredAsTheDriveWithOneSeparator) {
    MakeTree({"D:\\kldn.exe", "E:\\KLDN.EXE"});

    EXPECT_TRUE(SearchFixedDrives(host));

    EXPECT_EQ(FoundFolder, "D:");
    EXPECT_EQ(ReadGameFolder(), "D:\\");
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), "C:");  // C: first, and the whole of it, then D:
    EXPECT_EQ(host.progress.back(), "D:");
    EXPECT_TRUE(OnDrive(host.progress, 'E').empty());
    ExpectOnlyFixedDrivesEntered();
}

TEST_F(SearchOnDrives, DriveDWinsOverDriveEWhichIsNeverEntered) {
    MakeTree({"D:\\Games\\", "D:\\Games\\Kldn.Exe", "E:\\KLDN.EXE"});

    EXPECT_TRUE(SearchFixedDrives(host));

    EXPECT_EQ(FoundFolder, "D:\\Games");
    EXPECT_EQ(ReadGameFolder(), "D:\\Games\\");
    EXPECT_THAT(OnDrive(host.progress, 'D'), ElementsAre("D:", "D:\\Games"));
    EXPECT_TRUE(OnDrive(host.progress, 'E').empty());
}

TEST_F(SearchOnDrives, OnlyAFileNamedExactlyLikeTheExecutableMatches) {
    // D: holds a folder named like the executable and look-alike files; E: the real thing.
    MakeTree({"D:\\KLDN.EXE\\", "D:\\KLDN.EXE\\KLDN.EXE.bak", "D:\\KLDN.EXE\\KLDN.EX", "D:\\xKLDN.EXE", "E:\\deep\\",
              "E:\\deep\\er\\", "E:\\deep\\er\\kLdN.eXe"});

    EXPECT_TRUE(SearchFixedDrives(host));

    EXPECT_EQ(FoundFolder, "E:\\deep\\er");
    EXPECT_THAT(host.progress, Contains("D:\\KLDN.EXE"));
    EXPECT_THAT(OnDrive(host.progress, 'E'), ElementsAre("E:", "E:\\deep", "E:\\deep\\er"));
}

TEST_F(SearchOnDrives, HiddenAndSystemFoldersAreSearched) {
    MakeTree({"D:\\Hidden\\", "D:\\Hidden\\System\\", "D:\\Hidden\\System\\KLDN.EXE"});
    ASSERT_TRUE(SetFileAttributesA("D:\\Hidden", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA("D:\\Hidden\\System", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA("D:\\Hidden\\System\\KLDN.EXE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Wine keeps these bits only where the Linux file system can hold them; check they took.
    ASSERT_TRUE(GetFileAttributesA("D:\\Hidden") & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(GetFileAttributesA("D:\\Hidden\\System") & FILE_ATTRIBUTE_SYSTEM);

    SearchStop = false;
    SearchFolder("D:", host);

    EXPECT_EQ(FoundFolder, "D:\\Hidden\\System");
    EXPECT_THAT(host.progress, ElementsAre("D:", "D:\\Hidden", "D:\\Hidden\\System"));
}

TEST_F(SearchOnDrives, ShowsEachFolderOnceDepthFirst) {
    MakeTree({"D:\\x\\", "D:\\x\\y\\", "D:\\x\\y\\file.txt", "D:\\x\\z.dat", "D:\\w\\", "D:\\v.txt"});

    SearchStop = false;
    FoundFolder.clear();
    SearchFolder("D:", host);

    // Entries come in the file system's order, which the test does not know: either subtree may
    // come first, but each is finished before the other starts.
    EXPECT_THAT(host.progress, AnyOf(ElementsAre("D:", "D:\\x", "D:\\x\\y", "D:\\w"),
                                     ElementsAre("D:", "D:\\w", "D:\\x", "D:\\x\\y")));
    EXPECT_FALSE(SearchStop);
    EXPECT_EQ(FoundFolder, "");
}

TEST_F(SearchOnDrives, NothingFoundWalksEveryFixedDriveInOrder) {
    MakeTree({"D:\\a\\", "E:\\b\\"});

    EXPECT_FALSE(SearchFixedDrives(host));

    EXPECT_FALSE(SearchStop);
    EXPECT_EQ(FoundFolder, "");
    EXPECT_EQ(ReadGameFolder(), "");
    std::vector<char> drives;
    for (const auto& folder : host.progress)
        if (folder.size() == 2) drives.push_back(folder[0]);
    EXPECT_THAT(drives, ElementsAre('C', 'D', 'E', 'H'));
    ExpectOnlyFixedDrivesEntered();
}

TEST_F(SearchOnDrives, AnAbortInsidePumpEventsEndsTheSearchWithoutResult) {
    MakeTree({"D:\\a\\", "D:\\a\\b\\", "D:\\a\\KLDN.EXE", "D:\\KLDN.EXE", "E:\\KLDN.EXE"});
    host.onPump = [this](int) {
        if (host.progress.back() == "D:\\a") SearchStop = true;
    };
    WatchedPlatform platform;

    EXPECT_FALSE(SearchFixedDrives(host, platform));

    EXPECT_EQ(platform.readsAfterStop, 0);
    EXPECT_EQ(platform.open, 0);
    EXPECT_TRUE(SearchStop);
    EXPECT_EQ(FoundFolder, "");
    EXPECT_EQ(ReadGameFolder(), "");
    EXPECT_EQ(host.progress.back(), "D:\\a");  // nothing entered afterwards
}

TEST_F(SearchOnDrives, HostileTreesEndTheWalkNormally) {
    SearchStop = false;
    FoundFolder.clear();
    WatchedPlatform platform;
    SearchFolder("H:", host, platform);
    EXPECT_EQ(platform.open, 0);

    EXPECT_FALSE(SearchStop);
    EXPECT_EQ(FoundFolder, "");  // the executable sits past the path length limit
    // The two links back to H:\loop are folders with the reparse-point bit here and are not
    // followed, or the walk would double at every level; the deep tree is walked until the
    // enumeration refuses its path.
    EXPECT_THAT(host.progress, Contains("H:\\loop"));
    EXPECT_EQ(std::count_if(host.progress.begin(), host.progress.end(),
                            [](const std::string& folder) { return folder.rfind("H:\\loop", 0) == 0; }),
              1);
    std::size_t longest = 0;
    for (const auto& folder : host.progress) longest = std::max(longest, folder.size());
    EXPECT_GE(longest, std::size_t{MAX_PATH});
    EXPECT_LT(host.progress.size(), 1000u);
}

}  // namespace
}  // namespace setup::gamefolder
