// wait-window CAPTION SECONDS PROGRAM: starts PROGRAM and leaves it running; as soon as a visible
// top-level window of it has that caption, prints "shown LEFT TOP WIDTH HEIGHT" (the window's
// outer rectangle on the screen) and ends with 0. Ends with 1, saying why on stderr, when PROGRAM
// cannot start, ends before the window shows, or no such window shows within SECONDS.
//
// Lets scripts/run-demo.sh wait for a window inside a Wine desktop, where X tools see only the
// desktop itself. It starts the program itself because two explorers opening the same desktop at
// once can hang, and so it knows which process's window to look for.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t text[256];
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (GetWindowTextW(window, text, 256) <= 0 || std::wcscmp(text, search->caption) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: wait-window CAPTION SECONDS PROGRAM\n");
        return 2;
    }
    const unsigned long seconds = std::wcstoul(argv[2], nullptr, 10);
    const ULONGLONG deadline = GetTickCount64() + 1000ull * seconds;
    std::wstring commandLine = L"\"" + std::wstring(argv[3]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "wait-window: the program did not start (error %lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    for (;;) {
        Search search{info.dwProcessId, argv[1], nullptr};
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        RECT r{};
        if (search.found && GetWindowRect(search.found, &r)) {
            std::printf("shown %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            CloseHandle(info.hProcess);  // the program keeps running
            return 0;
        }
        if (WaitForSingleObject(info.hProcess, 100) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(info.hProcess, &code);
            std::fprintf(stderr, "wait-window: the program ended (exit code %lu) before its window showed\n", code);
            return 1;
        }
        if (GetTickCount64() >= deadline) {
            std::fprintf(stderr, "wait-window: the window did not show within %lu s\n", seconds);
            return 1;
        }
    }
}
