// The update cut off for real: a child process (CutOffUpdate_win.cpp) ends itself at the k-th
// change of the disk, for every k of a whole update, and a next update in a new process must then
// find the journal in the registry and make the folder whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PayloadDigests.h"
#include "StoppingDisk.h"
#include "TestFiles.h"
#include "engine/Crc32.h"
#include "engine/FileSystem.h"
#include "engine/Installer.h"

namespace setup::engine {
namespace {

using test::TempFolder;

constexpr long kCutOff = 3;  // the child's exit code when it ended itself

// The child lies beside this program.
AnsiString ChildProgram() {
    char self[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    const AnsiString path(self, n);
    return path.substr(0, path.find_last_of('\\') + 1) + "engine_cutoff_update.exe";
}

// The update of folder in a new process, ended at its k-th change (k 0: to its end); the
// process's exit code, or -1 when it could not be started.
long RunChild(const AnsiString& folder, int k) {
    std::string commandLine = "\"" + ChildProgram() + "\" \"" + folder + "\" " + std::to_string(k);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);  // the child's message when it fails
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
        return -1;
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    return static_cast<long>(code);
}

const RecordedPayload& Record(const char* fileName) {
    for (const auto& entry : UpdateSet)
        if (AnsiString(entry.fileName) == fileName) return entry;
    throw std::runtime_error(std::string("no payload for ") + fileName);
}

bool IsNewContent(const std::string& bytes, const RecordedPayload& record) {
    return bytes.size() == record.decodedSize &&
           Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) == record.crc32;
}

// "<target>.<8 hex digits>.bak": a backup of a run.
bool IsRunBackup(const AnsiString& name, const AnsiString& target) {
    if (name.size() != target.size() + 13 || name.compare(0, target.size() + 1, target + ".") != 0) return false;
    if (name.compare(target.size() + 9, 4, ".bak") != 0) return false;
    return std::all_of(name.begin() + target.size() + 1, name.begin() + target.size() + 9,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// What a cut-off run may leave of a target: its old or its new bytes under its name, or, with the
// name empty, its old bytes under a backup of the run.
::testing::AssertionResult Whole(const AnsiString& folder, const char* target, const std::optional<std::string>& old) {
    if (const auto bytes = test::ReadBytes(folder + "\\" + target)) {
        if ((old && *bytes == *old) || IsNewContent(*bytes, Record(target))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << target << " holds " << bytes->size() << " bytes, neither old nor new";
    }
    if (!old) return ::testing::AssertionSuccess();
    for (const auto& name : test::List(folder))
        if (IsRunBackup(name, target) && test::ReadBytes(folder + "\\" + name) == old)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << target << " is gone and its old bytes are under no backup";
}

// Whether the registry still holds a journal for folder (no trailing separator).
bool HasJournal(const AnsiString& folder) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\XVK_SETUP\\Journals", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS)
        return false;
    std::unique_ptr<Folder> opened;
    EXPECT_EQ(DiskFileSystem().OpenFolder(folder + "\\", opened), win32::kNoError);
    const AnsiString name = opened ? opened->Key() : AnsiString();
    opened.reset();
    const LSTATUS status = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status != ERROR_FILE_NOT_FOUND;
}

struct Start {
    const char* what;
    std::optional<std::string> gra3, data2;  // the old targets
    std::map<AnsiString, std::string> players;  // the player's own files
};

void Prepare(const TempFolder& folder, const Start& start) {
    if (start.gra3) test::WriteBytes(folder / "mg_gra3.mbl", *start.gra3);
    if (start.data2) test::WriteBytes(folder / "mg_data2.mbl", *start.data2);
    for (const auto& [name, bytes] : start.players) test::WriteBytes(folder / name, bytes);
}

TEST(CutOffUpdate, NextUpdateInANewProcessMakesTheFolderWhole) {
    const std::string oldGra3(3000, 'g'), oldData2(4000, 'd');
    const std::map<AnsiString, std::string> base = {{"mg_data.mbl", "base data"}};
    std::map<AnsiString, std::string> withOwn = base;
    withOwn["mg_gra3.mbl.tmp"] = "the player's tmp";
    withOwn["mg_gra3.mbl.1.bak"] = "the player's bak";
    const Start starts[] = {
        {"both targets present", oldGra3, oldData2, base},
        {"mg_gra3.mbl missing", std::nullopt, oldData2, base},
        {"the player's mg_gra3.mbl.tmp and mg_gra3.mbl.1.bak", oldGra3, oldData2, withOwn},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        int changes = 0;
        {
            TempFolder folder;
            Prepare(folder, start);
            AnsiString gameFolder = folder.Path();
            test::StoppingDisk counting;
            ApplyUpdate(gameFolder, ProgramPayloads(), counting);
            changes = counting.Changes();
        }
        ASSERT_GT(changes, 0);
        std::printf("%s: cut off at each of the %d changes of a whole update\n", start.what, changes);
        std::fflush(stdout);

        std::vector<AnsiString> after;
        for (const auto& [name, bytes] : start.players) after.push_back(name);
        after.insert(after.end(), {"mg_data2.mbl", "mg_gra3.mbl"});
        std::sort(after.begin(), after.end());
        for (int k = 1; k <= changes; ++k) {
            SCOPED_TRACE("cut off at change " + std::to_string(k));
            TempFolder folder;
            Prepare(folder, start);

            ASSERT_EQ(RunChild(folder.Path(), k), kCutOff);
            EXPECT_TRUE(Whole(folder.Path(), "mg_gra3.mbl", start.gra3));
            EXPECT_TRUE(Whole(folder.Path(), "mg_data2.mbl", start.data2));
            for (const auto& [name, bytes] : start.players) EXPECT_TRUE(test::FileHolds(folder / name, bytes));

            ASSERT_EQ(RunChild(folder.Path(), 0), 0);
            const auto gra3 = test::ReadBytes(folder / "mg_gra3.mbl");
            const auto data2 = test::ReadBytes(folder / "mg_data2.mbl");
            EXPECT_TRUE(gra3 && IsNewContent(*gra3, Record("mg_gra3.mbl")));
            EXPECT_TRUE(data2 && IsNewContent(*data2, Record("mg_data2.mbl")));
            EXPECT_EQ(test::List(folder.Path()), after);
            for (const auto& [name, bytes] : start.players) EXPECT_TRUE(test::FileHolds(folder / name, bytes));
            EXPECT_FALSE(HasJournal(folder.Path()));
        }
    }
}

}  // namespace
}  // namespace setup::engine
