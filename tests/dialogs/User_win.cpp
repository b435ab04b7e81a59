/*
 * Plays a scripted user against dialogs that run modally on the test's thread. Constructing a User
 * records that thread and starts a second one, where Run calls the script; the script finds
 * windows by polling and posts input to them. When a wait runs out, GiveUp records the failure and
 * throws, and Run catches it and cancels the open dialogs so that the modal call returns. The
 * destructor then joins the script's thread. Watchdog works apart from this, on a thread of its
 * own.
 */
#include "tests/dialogs/User.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "base/TextCodec.h"

namespace setup::test {
namespace {

// Limits each wait and also the cancelling after a failure: one failed wait costs at most about 10
// s + 10 s, still under the watchdog's default of 30 s.
constexpr Duration kPatience = 10s;

// Not a std::exception, so Run can tell it from an unexpected one and does not report the failure
// twice.
struct GaveUp {};

// "#32770" is the system's dialog class. A longer class name is cut to 15 characters and still
// cannot match.
bool IsDialogWindow(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

struct Search {
    std::wstring caption;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (IsWindowVisible(window) && IsDialogWindow(window) && Text(window) == search.caption) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
    if (IsWindowVisible(window) && IsDialogWindow(window))
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

}  // namespace

// The event and the limit are set before the body starts the thread, which reads both at once.
Watchdog::Watchdog(DWORD limitMs) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), limitMs_(limitMs) {
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

// Signal, join, then close: Watch uses done_ and this object until its thread has ended.
Watchdog::~Watchdog() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
}

DWORD WINAPI Watchdog::Watch(void* self) {
    auto& dog = *static_cast<Watchdog*>(self);
    if (WaitForSingleObject(dog.done_, dog.limitMs_) == WAIT_TIMEOUT) {
        // Null outside a running test, hence the "?" fallbacks.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "watchdog: %s.%s did not finish within %lu ms; ending the run\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?",
                     static_cast<unsigned long>(dog.limitMs_));
        // TerminateProcess runs no exit handlers, so nothing else would flush the message.
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

// Construct it on the thread that will show the dialog, before the modal call blocks that thread.
// The script's thread starts last, when script_ and uiThread_ are set.
User::User(std::function<void(User&)> script) : script_(std::move(script)), uiThread_(GetCurrentThreadId()) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

User::~User() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
}

// A script that ends normally returns without cancelling anything, so it must have closed its
// dialogs itself.
DWORD WINAPI User::Run(void* self) {
    auto& user = *static_cast<User*>(self);
    try {
        user.script_(user);
        return 0;
    } catch (const GaveUp&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "user script: " << e.what();
    }
    user.CancelEveryDialog();
    return 0;
}

void User::GiveUp(const std::string& why) {
    ADD_FAILURE() << "user script gave up: " << why;
    throw GaveUp{};
}

void User::CancelEveryDialog() {
    // Innermost first, until none is left: a cancelled confirmation leaves its folder dialog open.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<HWND> dialogs;
        EnumThreadWindows(uiThread_, CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
        if (dialogs.empty()) return;
        // The command a Cancel button sends, posted so that a busy dialog cannot block this loop.
        for (HWND dialog : dialogs) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        Sleep(100);
    }
}

// Returns only when the condition held; otherwise GiveUp throws and the rest of the script is
// skipped.
void User::WaitFor(const std::function<bool()>& condition, const char* what) {
    if (!WaitUntil(condition, kPatience)) GiveUp(std::string("waiting for ") + what);
}

HWND User::WaitForDialog(const std::wstring& caption) {
    HWND dialog = nullptr;
    WaitFor(
        [&] {
            Search search{caption};
            EnumThreadWindows(uiThread_, FindDialog, reinterpret_cast<LPARAM>(&search));
            dialog = search.found;
            // Visible is not enough: a dialog is disabled while a modal one is open above it, and
            // keys go to whatever has the focus.
            return dialog && IsWindowEnabled(dialog) && IsChild(dialog, Focus());
        },
        ("dialog " + Utf8(caption)).c_str());
    return dialog;
}

// Hidden counts as closed, since a dialog may be kept for its next use instead of destroyed.
void User::WaitUntilClosed(HWND dialog) {
    WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, "the dialog to close");
}

bool User::StaysOpen(HWND dialog) {
    // A message sent now is handled only when the dialog's thread next asks for messages: after
    // the handler that is running has returned, and after the modal loop had its chance to end.
    DWORD_PTR ignored;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

HWND User::Focus() const { return FocusOnThread(uiThread_); }

void User::Click(HWND button) {
    if (!button) GiveUp("no button to click");
    // Qualified, because the member Click hides the free function.
    test::Click(button);
}

void User::Key(UINT virtualKey) {
    // Looked up for every key, as the previous one may have moved the focus.
    HWND focus = Focus();
    if (!focus) GiveUp("no focus for a key");
    PostKey(focus, virtualKey);
}

void User::AltKey(char letter) {
    HWND focus = Focus();
    if (!focus) GiveUp("no focus for a key");
    const UINT key = static_cast<UINT>(AsciiUpperCase(letter));  // a letter's virtual-key code is its capital
    PostKey(focus, key, true);
}

void User::ClickItem(HWND list, int index) {
    // Scrolls the item into view first, or its rectangle could lie outside the list and the click
    // would miss.
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    RECT r{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) {
        GiveUp("no list item " + std::to_string(index));
    }
    // 20 pixels in from the left, halfway down: an item from 32 to 48 is clicked at y = 40.
    const LPARAM at = MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// Sends the system's own sequence: down, up, double-click, up. ClickItem has already scrolled to
// the item and given up on a bad index.
void User::DoubleClickItem(HWND list, int index) {
    ClickItem(list, index);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

void User::SetText(HWND control, const std::wstring& text) { test::SetText(control, text); }

HWND ButtonOf(HWND dialog, const std::wstring& caption) { return FindChild(dialog, L"Button", caption); }

std::vector<std::wstring> ListItems(HWND list) {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The length leaves out the terminator, so "abc" needs 4 characters and is cut back to 3
        // below. An error of -1 gives an empty item.
        std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
                          L'\0');
        const LRESULT n = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
        item.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        items.push_back(item);
    }
    return items;
}

// LB_GETCURSEL gives -1 when nothing is selected.
int ListSelection(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following these would recurse into the same folder or its parent. continue still
            // runs the loop's FindNextFileA.
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(h, &found));
        // Closed before the folder is removed, since an open search can keep it in use.
        // RemoveDirectoryA takes only an empty folder, so the contents go first.
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace setup::test
