// wait-window CAPTION SECONDS: ends with 0 as soon as a visible top-level window with that
// caption exists, 1 when none has shown within SECONDS. Lets a script on the Linux side wait for a
// window inside a Wine desktop, where X tools see only the desktop itself.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/Driver.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring caption = argv[1];
    const auto timeout = std::chrono::seconds(std::wcstol(argv[2], nullptr, 10));
    const bool shown = setup::e2e::WaitUntil(
        [&] {
            HWND window = FindWindowW(nullptr, caption.c_str());
            return window && IsWindowVisible(window);
        },
        std::chrono::duration_cast<setup::e2e::Duration>(timeout));
    return shown ? 0 : 1;
}
