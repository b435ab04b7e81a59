/*
 * Starts a program and follows it from another process. Process owns the handle, which answers
 * whether the program runs and how it ended; the window functions need only its id and filter the
 * desktop's top-level windows by it. Screenshot stands apart: it hands a shell script to Wine and
 * learns of success only by the picture appearing.
 */
#include "tests/e2e/Driver.h"

#include <utility>

namespace setup::e2e {

// A failed start leaves handle_ null and id_ 0: callers check Id(), and the other methods then
// treat the process as not running.
Process::Process(const std::wstring& exe, std::optional<WORD> showCommand) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // this buffer, so it must not be constant.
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
    // Closing the thread handle does not stop the thread. The process handle stays open, which
    // also keeps the system from giving id_ to another process.
    CloseHandle(info.hThread);
    handle_ = info.hProcess;
    id_ = info.dwProcessId;
}

// The source is left empty, so its destructor neither kills the process nor closes the handle; a
// vector of Process relies on this when it grows.
Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Process::~Process() {
    if (!handle_) return;
    if (Running()) Kill();
    CloseHandle(handle_);
}

bool Process::Running() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

// The handle stays open after the exit, so this can be asked again; a timeout of 0 only checks.
// Gives nullopt as well when the process never started.
std::optional<DWORD> Process::WaitExit(Duration timeout) {
    if (!handle_ || WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    return code;
}

void Process::Kill() {
    if (!handle_) return;
    // Only requests the end, so the wait follows: afterwards the program's files and mutexes are
    // released. WaitExit then reports 99, unless the process had already ended by itself.
    TerminateProcess(handle_, 99);
    WaitForSingleObject(handle_, 10000);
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
    // owner is a process id; the thread id that the call returns is not used.
    if (owner == s->pid && IsWindowVisible(window)) s->found.push_back(window);
    return TRUE;
}

std::vector<HWND> TopWindows(DWORD pid) {
    TopSearch search{pid, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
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
        if (auto caption = test::TryText(window)) captions.push_back(*caption);
    return captions;
}

HWND WaitTopWindow(DWORD pid, const std::wstring& caption, Duration timeout) {
    HWND found = nullptr;
    // The last attempt's result stays in found, so a timeout returns null.
    WaitUntil([&] { return (found = FindTopWindow(pid, caption)) != nullptr; }, timeout);
    return found;
}

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The first call measures, the second fills. "/home/a" becomes "Z:\home\a". The lengths are passed
// explicitly, so no terminator ends up in the text.
std::wstring LinuxToWindows(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    int size = MultiByteToWideChar(CP_UTF8, 0, linuxPath.data(), static_cast<int>(linuxPath.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, linuxPath.data(), static_cast<int>(linuxPath.size()), wide.data(), size);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return path + wide;
}

std::string Screenshot(const std::string& linuxDir, const std::string& name) {
    // Wine starts a Linux program handed to CreateProcess, but detached: there is no handle to
    // wait on. The shell writes under a temporary name and renames, so the file appears complete.
    const std::string final = linuxDir + "/" + name + ".png";
    // In the same folder as the final name, so that mv is a plain rename.
    const std::string partial = linuxDir + "/." + name + ".partial.png";
    const std::wstring windowsFinal = LinuxToWindows(final);
    // A picture left by an earlier run would satisfy the wait below at once.
    DeleteFileW(windowsFinal.c_str());
    std::string script =
        "mkdir -p '" + linuxDir + "' && import -window root '" + partial + "' && mv '" + partial + "' '" + final + "'";
    // The script is one argument in double quotes, which is why it uses single quotes inside.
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
    // The final name exists only after mkdir, import and mv have all succeeded, so a failure of
    // any of them shows as this 20 s timeout.
    const bool made =
        WaitUntil([&] { return GetFileAttributesW(windowsFinal.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20s);
    return made ? final : "";
}

}  // namespace setup::e2e
