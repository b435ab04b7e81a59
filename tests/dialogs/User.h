// A scripted user for the in-process dialog tests. The dialog runs modally on the test's own
// thread; a second thread plays the user, posting the messages that the mouse and the keyboard
// would send (BM_CLICK, WM_KEYDOWN, WM_SYSKEYDOWN, button messages on list items) and reading
// what the windows show, through the window driver that the end-to-end tests use too.
//
// Nothing here may hang a run: every wait has a time limit, a script that gives up cancels every
// dialog of the test thread so the modal loop can end, and a watchdog ends the process when a
// test still does not finish.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WindowDriver.h"

namespace setup::test {

// Ends the whole process with a message on stderr when it is not destroyed within limitMs.
class Watchdog {
public:
    explicit Watchdog(DWORD limitMs = 30000);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    HANDLE done_;
    HANDLE thread_;
    DWORD limitMs_;
    static DWORD WINAPI Watch(void* self);
};

class User {
public:
    // Runs script on a thread of its own; the dialogs are those of the thread that makes the User.
    explicit User(std::function<void(User&)> script);
    ~User();  // waits for the script to end
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // A visible dialog-class window of the test thread with this caption, once the focus is in it.
    // Gives up the script (test failure) after a few seconds.
    HWND WaitForDialog(const std::wstring& caption);
    void WaitUntilClosed(HWND dialog);
    void WaitFor(const std::function<bool()>& condition, const char* what);
    // The dialog still open after a while: nothing closed it meanwhile.
    bool StaysOpen(HWND dialog);

    // The control that has the keyboard focus on the test thread.
    HWND Focus() const;

    void Click(HWND button);
    void Key(UINT virtualKey);  // to the focused control
    void AltKey(char letter);  // Alt+letter
    void ClickItem(HWND list, int index);  // a click on a list box item
    void DoubleClickItem(HWND list, int index);
    void SetText(HWND control, const std::wstring& text);

    [[noreturn]] void GiveUp(const std::string& why);

private:
    static DWORD WINAPI Run(void* self);
    void CancelEveryDialog();

    std::function<void(User&)> script_;
    DWORD uiThread_;
    HANDLE thread_;
};

// Reading windows (from any thread of the process); Text, Children and the rest in WindowDriver.h.
HWND ButtonOf(HWND dialog, const std::wstring& caption);  // null when there is none
std::vector<std::wstring> ListItems(HWND list);
int ListSelection(HWND list);

// Deletes a folder of the tests with everything in it (ANSI path).
void RemoveTree(const std::string& folder);

}  // namespace setup::test
