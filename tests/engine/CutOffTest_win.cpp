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

#include "GameFolderState.h"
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
AnsiString ChildProgram() { return test::ProgramBeside("engine_cutoff_update.exe"); }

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

// Whether the registry still holds a journal for folder (no trailing separator).
bool HasJournal(const AnsiString& folder) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\XVK_SETUP\\Journals", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegQueryValueExA(key, test::JournalKey(folder).c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status != ERROR_FILE_NOT_FOUND;
}

TEST(CutOffUpdate, NextUpdateInANewProcessMakesTheFolderWhole) {
    const auto starts = test::StartFolders();
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const auto& start = starts[s];
        SCOPED_TRACE(start.what);
        const test::FolderState before{start.files, ""};
        int changes = 0;
        {
            TempFolder folder;
            test::PutState(folder.Path(), before);
            AnsiString gameFolder = folder.Path();
            test::StoppingDisk counting;
            ApplyUpdate(gameFolder, ProgramPayloads(), counting);
            changes = counting.Changes();
        }
        ASSERT_GT(changes, 0);
        int tried = 0;
        for (int k = 1; k <= changes; ++k) {
            if (!test::Tried(s, k, changes)) continue;
            SCOPED_TRACE("cut off at change " + std::to_string(k));
            TempFolder folder;
            test::PutState(folder.Path(), before);

            ASSERT_EQ(RunChild(folder.Path(), k), kCutOff);
            EXPECT_TRUE(test::IsWholeOrHealable(folder.Path(), before));
            ASSERT_EQ(RunChild(folder.Path(), 0), 0);
            EXPECT_TRUE(test::IsUpdated(folder.Path(), before));
            EXPECT_FALSE(HasJournal(folder.Path()));
            ++tried;
        }
        std::printf("%s: cut off at %d of the %d changes of a whole update\n", start.what.c_str(), tried, changes);
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace setup::engine
