// The search of the fixed drives, case by case, on either side's system (TestSystem.h). A real
// file system lists a folder's entries in an order of its own, so a case names every order in
// which its folders may be shown; the scripted one shows them in the first.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingHost.h"
#include "TestSystem.h"
#include "gamefolder/AutoSearch.h"
#include "gamefolder/GameFolderSetting.h"
#include "gamefolder/Registry.h"
#include "tests/support/ListChecks.h"

namespace setup::gamefolder::testing {

inline constexpr std::size_t kMaxPath = 260;

// The system's operations, watched: which drives are asked for, which enumerations are open, and
// what is read once the search has been stopped.
class WatchedPlatform : public SearchPlatform {
public:
    explicit WatchedPlatform(SearchPlatform& system) : system_(system) {}

    unsigned DriveType(const AnsiString& drive) override {
        driveQueries.push_back(drive);
        return system_.DriveType(drive);
    }
    bool FindFirst(const AnsiString& pattern, FindHandle& handle, DirEntry& entry) override {
        if (SearchStop) ++readsAfterStop;
        if (!system_.FindFirst(pattern, handle, entry)) return false;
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
    AnsiString FullPath(const AnsiString& path) override { return system_.FullPath(path); }

    std::vector<std::string> driveQueries;
    int open = 0;
    int readsAfterStop = 0;

private:
    SearchPlatform& system_;
};

inline bool OnDrive(const std::string& folder, char letter) {
    return folder.size() >= 2 && folder[0] == letter && folder[1] == ':';
}

struct SearchCase {
    std::string name;
    std::vector<AnsiString> tree;  // made on D: and E: in this order
    std::vector<AnsiString> hidden;  // entries of the tree made hidden and system
    AnsiString found;  // the folder found; "" for none
    std::vector<std::vector<AnsiString>> shown;  // the folders shown on D: and E:, in one of these orders
    AnsiString abortAt = "";  // the host aborts the search while this folder is shown
};

// One search of the fixed drives, with a setting stored before, checked for what it shows, finds
// and stores, which drives it asks for, and that it reads nothing once stopped.
inline void RunSearchCase(TestSystem& system, const SearchCase& c) {
    ASSERT_NO_FATAL_FAILURE(system.Make(c.tree));
    for (const AnsiString& path : c.hidden) ASSERT_NO_FATAL_FAILURE(system.HideAsSystem(path));
    StoreGameFolder("Q:\\before", system.Parts());
    // Left over from an earlier search: a new one must not trust them.
    SearchStop = true;
    FoundFolder = "X:\\stale";
    WatchedPlatform platform(system.Parts().files);
    RecordingHost host;
    host.onPump = [&](int) {
        if (host.progress.back() == c.abortAt) SearchStop = true;
    };

    EXPECT_EQ(SearchFixedDrives(host, {system.Parts().registry, platform}), !c.found.empty());

    EXPECT_EQ(FoundFolder, c.found);
    EXPECT_EQ(SearchStop, !c.found.empty() || !c.abortAt.empty());
    const AnsiString stored = c.found.empty() ? "Q:\\before\\" : c.found + "\\";
    EXPECT_EQ(ReadGameFolder(system.Parts()), stored);
    EXPECT_EQ(system.Value("Software\\ROKEM\\KLDN", "GameDir"), RawValue(kRegSz, stored + '\0'));
    EXPECT_EQ(platform.open, 0) << "an enumeration was left open";
    EXPECT_EQ(platform.readsAfterStop, 0);

    std::vector<AnsiString> onTestDrives;
    std::copy_if(host.progress.begin(), host.progress.end(), std::back_inserter(onTestDrives),
                 [](const std::string& f) { return OnDrive(f, 'D') || OnDrive(f, 'E'); });
    EXPECT_TRUE(test::Holds(c.shown, onTestDrives)) << "in none of the orders allowed";

    // Drives A: to Z: are asked for in order, up to the one the game was found on, and the fixed
    // ones among them are walked, each to its end before the next (C:, D:, E:, H:), up to the one
    // the game was found or the search stopped on.
    const char lastAsked = c.found.empty() ? 'Z' : c.found[0];
    const char lastWalked = !c.found.empty() ? c.found[0] : !c.abortAt.empty() ? c.abortAt[0] : 'Z';
    std::vector<std::string> asked, roots, fixedRoots;
    for (char letter = 'A'; letter <= lastAsked; ++letter) asked.push_back({letter, ':'});
    for (const AnsiString& folder : host.progress)
        if (folder.size() == 2) roots.push_back(folder);
    for (const char* root : {"C:", "D:", "E:", "H:"})
        if (root[0] <= lastWalked) fixedRoots.push_back(root);
    EXPECT_EQ(platform.driveQueries, asked);
    EXPECT_EQ(roots, fixedRoots);
}

// A drive root's recycle bin, under one of its names: a deleted copy of the game there must not
// win over the installed one, here on the next drive, whatever the order of D:'s entries.
// Elsewhere the name is an ordinary folder, and hidden files are searched.
inline SearchCase RecycleBinCase(const std::string& name, const std::string& bin) {
    const std::string deleted = "D:\\" + bin + "\\S-1-5-21-1\\$R1A2B3C\\";
    return {name,
            {"D:\\" + bin + "\\", "D:\\" + bin + "\\S-1-5-21-1\\", deleted, deleted + "KLDN.EXE", "D:\\Games\\",
             "D:\\Games\\" + bin + "\\", "D:\\Games\\" + bin + "\\keep.txt", "E:\\Games\\", "E:\\Games\\KLDN.EXE"},
            {"D:\\" + bin, "E:\\Games\\KLDN.EXE"},
            "E:\\Games",
            {{"D:", "D:\\Games", "D:\\Games\\" + bin, "E:", "E:\\Games"}}};
}

inline const std::vector<SearchCase>& SearchCases() {
    static const std::vector<SearchCase> cases = {
        {"ExecutableInADriveRootIsFoundAsTheDrive", {"D:\\kldn.exe", "E:\\KLDN.EXE"}, {}, "D:", {{"D:"}}},
        {"TheFirstFixedDriveWithAMatchWins",
         {"D:\\Games\\", "D:\\Games\\Kldn.Exe", "E:\\KLDN.EXE"},
         {},
         "D:\\Games",
         {{"D:", "D:\\Games"}}},
        {"NameInUpperCase", {"D:\\g\\", "D:\\g\\KLDN.EXE"}, {}, "D:\\g", {{"D:", "D:\\g"}}},
        {"NameInLowerCase", {"D:\\g\\", "D:\\g\\kldn.exe"}, {}, "D:\\g", {{"D:", "D:\\g"}}},
        {"NameInMixedCase", {"D:\\g\\", "D:\\g\\Kldn.Exe"}, {}, "D:\\g", {{"D:", "D:\\g"}}},
        {"LookAlikeNamesDoNotMatch",
         {"D:\\g\\", "D:\\g\\KLDN.EXE.bak", "D:\\g\\xKLDN.EXE", "D:\\g\\KLDN.EX", "D:\\g\\KLDN", "D:\\g\\KLDN.EX_"},
         {},
         "",
         {{"D:", "D:\\g", "E:"}}},
        // A folder of that name is entered, not taken; what it holds can match.
        {"AFolderNamedLikeTheExecutableIsEntered", {"D:\\KLDN.EXE\\"}, {}, "", {{"D:", "D:\\KLDN.EXE", "E:"}}},
        {"AFolderNamedLikeTheExecutableMayHoldIt",
         {"D:\\KLDN.EXE\\", "D:\\KLDN.EXE\\kldn.EXE"},
         {},
         "D:\\KLDN.EXE",
         {{"D:", "D:\\KLDN.EXE"}}},
        {"OnlyTheExactNameMatchesDeepOnTheNextDrive",
         {"D:\\KLDN.EXE\\", "D:\\KLDN.EXE\\KLDN.EXE.bak", "D:\\KLDN.EXE\\KLDN.EX", "D:\\xKLDN.EXE", "E:\\deep\\",
          "E:\\deep\\er\\", "E:\\deep\\er\\kLdN.eXe"},
         {},
         "E:\\deep\\er",
         {{"D:", "D:\\KLDN.EXE", "E:", "E:\\deep", "E:\\deep\\er"}}},
        // Every fixed drive is walked; the setting stays as it was.
        {"NothingFoundWalksEveryFixedDrive",
         {"D:\\a\\", "D:\\a\\KLDN.EX_", "E:\\b\\"},
         {},
         "",
         {{"D:", "D:\\a", "E:", "E:\\b"}}},
        // Each subfolder is finished before the next entry of its parent is read.
        {"DepthFirst",
         {"D:\\x\\", "D:\\x\\y\\", "D:\\x\\y\\file.txt", "D:\\x\\z.dat", "D:\\w\\", "D:\\v.txt"},
         {},
         "",
         {{"D:", "D:\\x", "D:\\x\\y", "D:\\w", "E:"}, {"D:", "D:\\w", "D:\\x", "D:\\x\\y", "E:"}}},
        {"HiddenAndSystemFoldersAreSearched",
         {"D:\\Hidden\\", "D:\\Hidden\\System\\", "D:\\Hidden\\System\\KLDN.EXE"},
         {"D:\\Hidden", "D:\\Hidden\\System", "D:\\Hidden\\System\\KLDN.EXE"},
         "D:\\Hidden\\System",
         {{"D:", "D:\\Hidden", "D:\\Hidden\\System"}}},
        RecycleBinCase("RecycleBinSinceVista", "$Recycle.Bin"),
        RecycleBinCase("RecycleBinInUpperCase", "$RECYCLE.BIN"),
        RecycleBinCase("RecycleBinOfNt", "RECYCLER"),
        RecycleBinCase("RecycleBinOfFat", "Recycled"),
        RecycleBinCase("RecycleBinOfFatInLowerCase", "recycled"),
        // The user aborts inside D:\a\b: nothing more is read in any folder still open, though
        // D:\a\b and drive E: hold the executable.
        {"AnAbortInsidePumpEventsEndsTheSearchWithoutResult",
         {"D:\\a\\", "D:\\a\\b\\", "D:\\a\\b\\c\\", "D:\\a\\b\\KLDN.EXE", "D:\\a\\f.txt", "D:\\g.txt", "E:\\KLDN.EXE"},
         {},
         "",
         {{"D:", "D:\\a", "D:\\a\\b"}},
         "D:\\a\\b"},
        {"AnAbortWhileADriveRootIsShownReadsNothingOfIt", {"D:\\KLDN.EXE"}, {}, "", {{"D:"}}, "D:"},
    };
    return cases;
}

// Links back to an ancestor are not followed, or the walk would double at every level; the deep
// tree is walked until the enumeration refuses its path, so the executable there is not found.
inline void HostileTreesEndTheWalkNormally(TestSystem& system) {
    SearchStop = false;
    FoundFolder.clear();
    WatchedPlatform platform(system.Parts().files);
    RecordingHost host;
    host.onPump = [](int shown) {
        if (shown == 1000) SearchStop = true;  // a walk that would not end
    };

    SearchFolder("H:", host, {system.Parts().registry, platform});

    EXPECT_EQ(platform.open, 0);
    EXPECT_FALSE(SearchStop);
    EXPECT_EQ(FoundFolder, "");
    EXPECT_TRUE(test::Holds(host.progress, "H:\\loop"));
    EXPECT_EQ(std::count_if(host.progress.begin(), host.progress.end(),
                            [](const std::string& folder) { return folder.rfind("H:\\loop", 0) == 0; }),
              1);
    std::size_t longest = 0;
    for (const auto& folder : host.progress) longest = std::max(longest, folder.size());
    EXPECT_GE(longest, kMaxPath);
    EXPECT_LT(host.progress.size(), 1000u);
}

inline std::vector<TwinCase> SearchTwinCases() {
    std::vector<TwinCase> twins;
    for (const SearchCase& c : SearchCases()) twins.push_back({c.name, [&c](TestSystem& s) { RunSearchCase(s, c); }});
    twins.push_back({"HostileTreesEndTheWalkNormally", HostileTreesEndTheWalkNormally});
    return twins;
}

}  // namespace setup::gamefolder::testing
