// Drives a running SETUP.exe from outside, the way a user would: finds its windows by caption,
// reads their texts, clicks their buttons. Everything goes through window messages, so the
// program under test is the real executable, unchanged.
//
// Clicks are posted (BM_CLICK), never sent: a click that starts a search or an update runs for a
// long time inside the program, and a sent message would hold the driver until it returns.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace setup::e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Polls condition every few milliseconds until it holds or timeout has passed.
bool WaitUntil(const std::function<bool()>& condition, Duration timeout);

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

// A child window of parent (any depth) of the given window class whose text is text, or null.
HWND FindChild(HWND parent, const std::wstring& className, const std::wstring& text);
// A child of parent whose text begins with prefix, or null.
HWND FindChildStartingWith(HWND parent, const std::wstring& prefix);
// The first child of parent (any depth) of the given window class, or null.
HWND FindChildOfClass(HWND parent, const std::wstring& className);
std::vector<std::wstring> ChildTexts(HWND parent);

std::wstring Text(HWND window);
void SetText(HWND window, const std::wstring& text);
void Click(HWND button);

// Client-area origin of window on the screen, and its outer rectangle.
RECT WindowRect(HWND window);

// Saves a picture of the whole X screen as <dir>/<name>.png, through ImageMagick's `import`, and
// returns the Linux path. Returns "" when it could not be made.
std::string Screenshot(const std::string& linuxDir, const std::string& name);

// Wine's view of a Linux path (through drive Z:).
std::wstring LinuxToWindows(const std::string& linuxPath);

// UTF-8 helpers for messages in test output.
std::string Utf8(const std::wstring& text);

}  // namespace setup::e2e
