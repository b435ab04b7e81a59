// Drives a running SETUP.exe from outside, the way a user would: starts it, finds its windows by
// caption, reads their texts, clicks their buttons. Everything goes through window messages, so
// the program under test is the real executable, unchanged. Reading, setting text, clicking,
// finding children and waiting are the window driver's (tests/support/WindowDriver.h), which the
// dialog tests use too; this adds what concerns another process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/WindowDriver.h"

namespace setup::e2e {

using namespace std::chrono_literals;
using test::Children;
using test::ChildTexts;
using test::Click;
using test::Duration;
using test::FindChild;
using test::FindChildOfClass;
using test::FindChildStartingWith;
using test::FocusOnThread;
using test::PostKey;
using test::SetText;
using test::Text;
using test::Utf8;
using test::WaitUntil;

class Process {
public:
    // Starts exe (a Windows path) with its own folder as the current folder, and with the show
    // state showCommand when given (as a shortcut set to "maximised" would).
    explicit Process(const std::wstring& exe, std::optional<WORD> showCommand = std::nullopt);
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    ~Process();  // kills the process if it still runs: no test leaves a copy behind

    DWORD Id() const { return id_; }
    bool Running() const;
    // The exit code, once the process has ended within timeout.
    std::optional<DWORD> WaitExit(Duration timeout);
    void Kill();

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// The visible top-level window of process pid whose caption is caption, or null.
HWND FindTopWindow(DWORD pid, const std::wstring& caption);
// Visible top-level windows of process pid, as their captions (windows that no longer answer
// are left out).
std::vector<std::wstring> TopWindowCaptions(DWORD pid);
// Waits for FindTopWindow to give a window.
HWND WaitTopWindow(DWORD pid, const std::wstring& caption, Duration timeout);

// Client-area origin of window on the screen, and its outer rectangle.
RECT WindowRect(HWND window);

// Saves a picture of the whole X screen as <dir>/<name>.png, through ImageMagick's `import`, and
// returns the Linux path. Returns "" when it could not be made.
std::string Screenshot(const std::string& linuxDir, const std::string& name);

// Wine's view of a Linux path (through drive Z:).
std::wstring LinuxToWindows(const std::string& linuxPath);

}  // namespace setup::e2e
