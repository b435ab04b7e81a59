// Writes the game folder setting as the game's installation leaves it, for the window tests and
// the end-to-end driver: HKCU\Software\ROKEM\KLDN, "GameDir", REG_SZ. Windows-only.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace setup::test {

inline void StoreGameDir(const std::wstring& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ROKEM\\KLDN", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

}  // namespace setup::test
