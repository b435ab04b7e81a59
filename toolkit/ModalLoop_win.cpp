#include "toolkit/ModalLoop.h"

#include <optional>

#include "toolkit/Application.h"

namespace setup {
namespace {

struct EnumState {
    HWND keep;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM param) {
    auto& state = *reinterpret_cast<EnumState*>(param);
    if (window != state.keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
        state.disabled->push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

}  // namespace

TaskWindowsDisabled::TaskWindowsDisabled(HWND keep) : active_(GetActiveWindow()), focus_(GetFocus()) {
    EnumState state{keep, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&state));
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
    // Enable first, then activate: a disabled window cannot take the activation, and handing it
    // back before the modal window goes away keeps the program in the foreground.
    for (HWND window : disabled_)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    if (active_ && IsWindow(active_) && IsWindowVisible(active_)) SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_)) SetFocus(focus_);
}

void RunMessagesUntil(TCallback<bool()> finished) {
    TApplication& app = Application();
    while (!finished() && !app.Terminated()) app.HandleMessage();
}

void RunModalLoop(HWND window, TCallback<bool()> finished) {
    TaskWindowsDisabled disabled(window);
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
    RunMessagesUntil(finished);
}

}  // namespace setup
