/*
 * Finds, reads and operates windows that belong to another thread or process, on behalf of a test.
 * Text travels by SendMessageTimeoutW with a limit of five seconds a message, so a hung program
 * makes a read fail instead of blocking the test. Clicks and keys are posted and return before
 * they are handled, so the caller has to wait for their effect, which WaitUntil can poll for. The
 * Find functions search the whole subtree through Descendants and stop at the first match.
 */
#include "tests/support/WindowDriver.h"

#include <iterator>
#include <thread>

namespace setup::test {

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. A slow condition can therefore overrun the timeout.
bool WaitUntil(const std::function<bool()>& condition, Duration timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

namespace {

constexpr UINT kAnswerMs = 5000;

// Enumeration callbacks are named functions: a lambda does not convert to the stdcall pointer
// that the 32-bit build needs.
BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// bit 29 for Alt. A release also sets bits 30 and 31, previously down and now going up. The 3u
// keeps that shift unsigned, as a signed int would overflow.
LPARAM KeyData(UINT virtualKey, bool up, bool alt) {
    LPARAM data = 1 | static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    if (alt) data |= 1 << 29;
    if (up) data |= static_cast<LPARAM>(3u << 30);
    return data;
}

bool IsOfClass(HWND window, const std::wstring& className) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    // The TRUE ignores case, as Windows does with class names, so "BUTTON" matches "Button".
    return CompareStringOrdinal(name, -1, className.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

// WM_GETTEXT crosses the process boundary (the system copies the text), unlike GetWindowText on
// another process's controls.
std::optional<std::wstring> TryText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &length)) return std::nullopt;
    // WM_GETTEXT counts the terminator in its buffer size but WM_GETTEXTLENGTH does not, hence one
    // more.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kAnswerMs, &copied))
        return std::nullopt;
    // The text may change between the two messages, so the smaller count wins. This also cuts off
    // the terminator.
    text.resize(copied < length ? copied : length);
    return text;
}

std::wstring Text(HWND window) { return TryText(window).value_or(L""); }

std::vector<std::wstring> Texts(const std::vector<HWND>& windows) {
    std::vector<std::wstring> texts;
    for (HWND w : windows) texts.push_back(Text(w));
    return texts;
}

void SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, kAnswerMs,
                        &result);
}

// Posting matters when the click opens a modal dialog: a sent message would not return until that
// dialog closed.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

HWND FocusOnThread(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

void PostKey(HWND window, UINT virtualKey, bool alt) {
    PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, KeyData(virtualKey, false, alt));
    PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, KeyData(virtualKey, true, alt));
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    // Direct children only, in z-order, unlike Descendants, which also returns grandchildren.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) found.push_back(child);
    return found;
}

std::vector<HWND> Children(HWND parent, const std::wstring& className) {
    std::vector<HWND> found;
    for (HWND child : Children(parent))
        if (IsOfClass(child, className)) found.push_back(child);
    return found;
}

HWND FindChild(HWND parent, const std::wstring& className, const std::wstring& text) {
    for (HWND child : Descendants(parent))
        if (IsOfClass(child, className) && Text(child) == text) return child;
    return nullptr;
}

HWND FindChildStartingWith(HWND parent, const std::wstring& prefix) {
    for (HWND child : Descendants(parent))
        if (Text(child).starts_with(prefix)) return child;
    return nullptr;
}

HWND FindChildOfClass(HWND parent, const std::wstring& className) {
    for (HWND child : Descendants(parent))
        if (IsOfClass(child, className)) return child;
    return nullptr;
}

std::vector<std::wstring> ChildTexts(HWND parent) { return Texts(Descendants(parent)); }

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace setup::test
