// The shared cases' system for real (TestSystem.h): the drives with-test-drives.sh gives the test
// prefix, folder trees made and removed through Win32, and Wine's registry. Windows only.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSystem.h"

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

class RealSystem : public TestSystem {
public:
    // Checks that the prefix has the drives the cases need and brings them and the registry to
    // their starting state.
    void Prepare() {
        ASSERT_EQ(GetACP(), 932u) << "the runner starts Wine in the Japanese locale";
        // Without the drives the wrapper script makes, every case would be meaningless.
        ASSERT_EQ(GetDriveTypeA("B:"), unsigned{DRIVE_CDROM}) << "run through with-test-drives.sh";
        ASSERT_EQ(GetDriveTypeA("C:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(GetDriveTypeA("D:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(GetDriveTypeA("E:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(GetDriveTypeA("H:"), unsigned{DRIVE_FIXED});
        ASSERT_EQ(GetDriveTypeA("Z:"), unsigned{DRIVE_REMOTE});
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
        EmptyFolder("B:");
        EmptyFolder("D:");
        EmptyFolder("E:");
        // The CD-ROM holds the game: a search that looked at it would always find it there.
        MakeTree({"B:\\KLDN.EXE"});
        DeleteSetting();
    }
    // Leaves no current folder on D: (which the next case empties) and no setting.
    void CleanUp() {
        SetCurrentDirectoryA("C:\\");
        DeleteSetting();
    }

    void Make(const std::vector<AnsiString>& paths) override { ASSERT_NO_FATAL_FAILURE(MakeTree(paths)); }
    void HideAsSystem(const AnsiString& path) override {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) << path;
        // Wine keeps these bits only where the Linux file system can hold them; check they took.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) &&
                    (attributes & FILE_ATTRIBUTE_SYSTEM))
            << path;
    }
    void SetCurrentFolder(const AnsiString& folder) override {
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
    }
    GameFolderSystem Parts() override { return TheSystem(); }

    void MakeKey(const AnsiString& path) override {
        HKEY key;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
            << path;
        RegCloseKey(key);
    }
    void PutValue(const AnsiString& path, const AnsiString& name, std::uint32_t type,
                  const std::string& data) override {
        HKEY key;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
            << path;
        EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::optional<RawValue> Value(const AnsiString& path, const AnsiString& name) override {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
        DWORD type = 0, size = 0;
        std::optional<RawValue> value;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
                ERROR_SUCCESS) {
                data.resize(size);
                value = RawValue{type, data};
            }
        }
        RegCloseKey(key);
        return value;
    }
    bool KeyExists(const AnsiString& path) override {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    std::size_t ValueCount(const AnsiString& path) override {
        HKEY key;
        DWORD values = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        return values;
    }
    // A volatile key can have no lasting subkey, so the creation of KLDN below it fails.
    void MakeSubkeyUncreatable() override {
        DeleteSetting();
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ROKEM", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

private:
    static void DeleteSetting() {
        const LONG result = RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ROKEM");
        ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
    }
};

// The shared cases on the prefix's drives and registry.
class RealTwin : public ::testing::TestWithParam<TwinCase> {
protected:
    void SetUp() override { system.Prepare(); }
    void TearDown() override { system.CleanUp(); }
    void RunCase() { GetParam().run(system); }

    RealSystem system;
};

}  // namespace setup::gamefolder::testing
