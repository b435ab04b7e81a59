// Nested message loops: modal forms, message dialogs and the standard error box.
//
// Every loop here dispatches each message inside the application's error guard: an Exception that
// leaves a handler is shown in the standard error box and the loop goes on (EAbort silently).
// Keyboard navigation goes through IsDialogMessageW for our forms and for windows of the system
// dialog class: Tab moves between controls, Enter presses the focused button. Esc reaches the
// window as WM_COMMAND IDCANCEL; forms ignore it, a dialog may answer it.
#pragma once

#include <windows.h>

#include <vector>

#include "toolkit/Callback.h"

namespace setup {

// How a modal form or a message dialog was answered.
enum class ModalResult { None, Ok, Cancel, Abort, Yes, No };

// Disables every visible, enabled top-level window of this thread except `keep` (which may be
// null) and remembers the window that was active and the one that had the focus. The destructor
// enables them again and gives activation and focus back. Used by the loops below and by the
// standard error box, so that a modal window is modal to the whole program.
class TaskWindowsDisabled {
public:
    explicit TaskWindowsDisabled(HWND keep);
    ~TaskWindowsDisabled();
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

private:
    std::vector<HWND> disabled_;
    HWND active_;
    HWND focus_;
};

// Runs a nested message loop until finished() is true. While it runs every other enabled
// top-level window of this thread is disabled; afterwards they are enabled again and the
// window that was active gets the activation and focus back. Every message is dispatched
// inside the application's error guard (an Exception leaving a handler is shown in the
// standard error box and the loop goes on; EAbort silently).
//
// Pass `window` still hidden: the loop first disables the others and remembers what was active,
// then shows `window` (SW_SHOWNORMAL) if it is not visible yet. It does not hide or destroy it
// afterwards; the caller does. The loop also ends when the application is terminated.
// finished() is checked before each message is taken, so a handler that makes it true ends the
// loop once that handler has returned.
void RunModalLoop(HWND window, TCallback<bool()> finished);

// The loop alone, without disabling or showing anything: dispatches messages (waiting when none
// is pending) until finished() is true or the application is terminated.
void RunMessagesUntil(TCallback<bool()> finished);

}  // namespace setup
