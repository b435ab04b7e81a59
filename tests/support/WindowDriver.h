// Driving windows the way a user would, for the window tests: reading and setting their texts,
// finding their children, clicking, and waiting for what should follow. The in-process dialog
// tests (tests/dialogs/User.h) and the end-to-end driver of the real SETUP.exe (tests/e2e/Driver.h)
// both build on it.
//
// Everything goes through window messages with a time limit, so it works on windows of another
// thread or another process alike, and a window that stops answering costs at most a few seconds.
// Clicks are posted (BM_CLICK), never sent: a click that starts a search or an update runs for a
// long time inside the program, and a sent message would hold the caller until it returns.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace setup::test {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Polls condition every few milliseconds until it holds (true) or timeout has passed (false).
bool WaitUntil(const std::function<bool()>& condition, Duration timeout);

// The window's text; nothing when the window did not answer (it is going away, or hangs).
std::optional<std::wstring> TryText(HWND window);
std::wstring Text(HWND window);  // "" when it did not answer
std::vector<std::wstring> Texts(const std::vector<HWND>& windows);
void SetText(HWND window, const std::wstring& text);
void Click(HWND button);

// The window that has the keyboard focus on the GUI thread thread (of this process or another);
// null when none has.
HWND FocusOnThread(DWORD thread);
// A key pressed and released on window, as the keyboard sends it (with Alt: WM_SYSKEYDOWN).
void PostKey(HWND window, UINT virtualKey, bool alt = false);

// Direct children of parent, in creation order; with className ("Button", "Edit", ...; any case)
// only those of that window class.
std::vector<HWND> Children(HWND parent);
std::vector<HWND> Children(HWND parent, const std::wstring& className);
// A child window of parent (any depth) of the given window class whose text is text, or null.
HWND FindChild(HWND parent, const std::wstring& className, const std::wstring& text);
// A child of parent (any depth) whose text begins with prefix, or null.
HWND FindChildStartingWith(HWND parent, const std::wstring& prefix);
// The first child of parent (any depth) of the given window class, or null.
HWND FindChildOfClass(HWND parent, const std::wstring& className);
// The texts of all children of parent (any depth).
std::vector<std::wstring> ChildTexts(HWND parent);

// UTF-8 for messages in test output.
std::string Utf8(const std::wstring& text);

}  // namespace setup::test
