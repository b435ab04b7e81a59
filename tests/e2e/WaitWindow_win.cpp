// wait-window CAPTION SECONDS [PROGRAM]: starts PROGRAM (if given) and leaves it running, then
// prints "shown" and ends with 0 as soon as a visible top-level window with that caption exists,
// or ends with 1 when none has shown within SECONDS.
//
// Lets a script on the Linux side wait for a window inside a Wine desktop, where X tools see only
// the desktop itself. Run it in that desktop (`explorer /desktop=NAME,SIZE wait-window.exe ...`),
// which does not pass the exit code on: read the output. It starts the program itself because
// two explorers opening the same desktop at once can hang.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/Driver.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    const std::wstring caption = argv[1];
    const auto timeout = std::chrono::seconds(std::wcstol(argv[2], nullptr, 10));
    if (argc == 4) {
        std::wstring commandLine = L"\"" + std::wstring(argv[3]) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return 1;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    const bool shown = setup::e2e::WaitUntil(
        [&] {
            HWND window = FindWindowW(nullptr, caption.c_str());
            return window && IsWindowVisible(window);
        },
        std::chrono::duration_cast<setup::e2e::Duration>(timeout));
    if (!shown) return 1;
    std::printf("shown\n");
    return 0;
}
