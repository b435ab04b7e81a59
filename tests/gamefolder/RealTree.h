// Folder trees on the test prefix's drives, made and removed through Win32 (Windows only).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace setup::gamefolder::testing {

// Removes everything inside folder, leaving the folder. The trees made here hold no links.
inline void EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// Makes each path in order: "D:\Games\" a folder, "D:\Games\KLDN.EXE" an empty file.
inline void MakeTree(const std::vector<std::string>& paths) {
    for (std::string path : paths) {
        if (path.back() == '\\') {
            path.pop_back();
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path << " error " << GetLastError();
        } else {
            const HANDLE file =
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << " error " << GetLastError();
            CloseHandle(file);
        }
    }
}

}  // namespace setup::gamefolder::testing
