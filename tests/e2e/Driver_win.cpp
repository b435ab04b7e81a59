#include "tests/e2e/Driver.h"

#include <thread>
#include <utility>

namespace setup::e2e {

bool WaitUntil(const std::function<bool()>& condition, Duration timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

Process::Process(const std::wstring& exe, std::optional<WORD> showCommand) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (showCommand) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *showCommand;
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info))
        return;
    CloseHandle(info.hThread);
    handle_ = info.hProcess;
    id_ = info.dwProcessId;
}

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Process::~Process() {
    if (!handle_) return;
    if (Running()) Kill();
    CloseHandle(handle_);
}

bool Process::Running() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::WaitExit(Duration timeout) {
    if (!handle_ || WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    return code;
}

void Process::Kill() {
    if (!handle_) return;
    TerminateProcess(handle_, 99);
    WaitForSingleObject(handle_, 10000);
}

namespace {

// WM_GETTEXT crosses the process boundary (the system copies the text), unlike GetWindowText
// on another process's controls. Nothing when the window did not answer (it is going away).
std::optional<std::wstring> TryText(HWND window) {
    wchar_t buffer[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             5000, &copied))
        return std::nullopt;
    return std::wstring(buffer, copied);
}

}  // namespace

std::wstring Text(HWND window) { return TryText(window).value_or(L""); }

void SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
}

namespace {

struct TopSearch {
    DWORD pid;
    std::vector<HWND> found;
};

// Enumeration callbacks are named functions: a lambda does not convert to the stdcall pointer
// that the 32-bit build needs.
BOOL CALLBACK CollectTopWindow(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<TopSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->pid && IsWindowVisible(window)) s->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopWindows(DWORD pid) {
    TopSearch search{pid, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

}  // namespace

HWND FindTopWindow(DWORD pid, const std::wstring& caption) {
    for (HWND window : TopWindows(pid))
        if (Text(window) == caption) return window;
    return nullptr;
}

std::vector<std::wstring> TopWindowCaptions(DWORD pid) {
    std::vector<std::wstring> captions;
    for (HWND window : TopWindows(pid))
        if (auto caption = TryText(window)) captions.push_back(*caption);
    return captions;
}

HWND WaitTopWindow(DWORD pid, const std::wstring& caption, Duration timeout) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindTopWindow(pid, caption)) != nullptr; }, timeout);
    return found;
}

HWND FindChild(HWND parent, const std::wstring& className, const std::wstring& text) {
    for (HWND child : Children(parent))
        if (CompareStringOrdinal(ClassOf(child).c_str(), -1, className.c_str(), -1, TRUE) == CSTR_EQUAL &&
            Text(child) == text)
            return child;
    return nullptr;
}

HWND FindChildOfClass(HWND parent, const std::wstring& className) {
    for (HWND child : Children(parent))
        if (CompareStringOrdinal(ClassOf(child).c_str(), -1, className.c_str(), -1, TRUE) == CSTR_EQUAL) return child;
    return nullptr;
}

HWND FindChildStartingWith(HWND parent, const std::wstring& prefix) {
    for (HWND child : Children(parent))
        if (Text(child).starts_with(prefix)) return child;
    return nullptr;
}

std::vector<std::wstring> ChildTexts(HWND parent) {
    std::vector<std::wstring> texts;
    for (HWND child : Children(parent)) texts.push_back(Text(child));
    return texts;
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

std::wstring LinuxToWindows(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    int size = MultiByteToWideChar(CP_UTF8, 0, linuxPath.data(), static_cast<int>(linuxPath.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, linuxPath.data(), static_cast<int>(linuxPath.size()), wide.data(), size);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return path + wide;
}

std::string Utf8(const std::wstring& text) {
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string Screenshot(const std::string& linuxDir, const std::string& name) {
    // Wine starts a Linux program handed to CreateProcess, but detached: there is no handle to
    // wait on. The shell writes under a temporary name and renames, so the file appears complete.
    const std::string final = linuxDir + "/" + name + ".png";
    const std::string partial = linuxDir + "/." + name + ".partial.png";
    const std::wstring windowsFinal = LinuxToWindows(final);
    DeleteFileW(windowsFinal.c_str());
    std::string script =
        "mkdir -p '" + linuxDir + "' && import -window root '" + partial + "' && mv '" + partial + "' '" + final + "'";
    std::wstring commandLine = L"/bin/sh -c \"";
    for (char c : script) commandLine += static_cast<wchar_t>(static_cast<unsigned char>(c));
    commandLine += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return "";
    if (info.hProcess) CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    const bool made =
        WaitUntil([&] { return GetFileAttributesW(windowsFinal.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20s);
    return made ? final : "";
}

}  // namespace setup::e2e
