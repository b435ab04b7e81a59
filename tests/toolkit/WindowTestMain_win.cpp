// The window tests' main: GoogleTest, after one setting for Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Under Wine on an X display without a window manager (Xvfb), hiding a window that Wine hands to
// the window manager waits two seconds for an answer that never comes. Windows that Wine manages
// itself do not wait. Wine reads this per-program setting when its display driver loads, which
// happens with the first window, so it is written before any window exists. On Windows the key
// means nothing.
void LetWineManageOurWindows() {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const std::wstring key = L"Software\\Wine\\AppDefaults\\" + name + L"\\X11 Driver";
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
        const wchar_t value[] = L"N";
        RegSetValueExW(handle, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
        RegCloseKey(handle);
    }
}

}  // namespace

int main(int argc, char** argv) {
    LetWineManageOurWindows();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
