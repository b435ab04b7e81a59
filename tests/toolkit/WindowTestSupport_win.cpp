/*
 * Polls the test thread's top-level windows from a worker thread until the watcher is destroyed.
 * Each visible dialog-class window it finds is recorded first and dismissed afterwards, so its
 * contents are read while it still stands.
 */
#include "WindowTestSupport.h"

namespace setup::test {
namespace {

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// Takes the first static control that has text; a message box's icon is a static control without
// any.
BOOL CALLBACK FindText(HWND window, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextLengthW(window) > 0) {
        wchar_t text[512] = {};
        GetWindowTextW(window, text, 512);
        *reinterpret_cast<std::wstring*>(param) = text;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void BoxWatcher::Watch() {
    while (!stop_) {
        HWND box = nullptr;
        EnumThreadWindows(thread_, FindBox, reinterpret_cast<LPARAM>(&box));
        if (box) {
            Box b;
            wchar_t caption[256] = {};
            GetWindowTextW(box, caption, 256);
            b.caption = caption;
            EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&b.text));
            if (watched_) b.watchedEnabled = IsWindowEnabled(watched_) != FALSE;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                boxes_.push_back(b);
            }
            // Posted, so this thread does not wait on the box; the loop below holds until it is
            // gone, so it is not recorded twice.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            while (!stop_ && IsWindow(box) && IsWindowVisible(box)) Sleep(10);
        }
        Sleep(10);
    }
}

}  // namespace setup::test
