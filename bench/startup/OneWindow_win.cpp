// The smallest Windows program that shows a window: the start-up benchmark's baseline, and, built
// with the packaging (manifest, DLL search hardening, SETUP.exe's runtime), the baseline that
// shows what the packaging alone costs at start-up.
#include <windows.h>

#ifdef ONE_WINDOW_PACKAGED
#include "app/runtime/DllSearchHardening.h"
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
#ifdef ONE_WINDOW_PACKAGED
    setup::HardenDllSearch();
#endif
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "OneWindow";
    RegisterClassA(&windowClass);
    // The main window's size, so both programs paint the same area.
    const HWND window = CreateWindowExA(0, "OneWindow", "One window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        534, 296, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
