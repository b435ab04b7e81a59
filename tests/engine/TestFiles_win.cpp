/*
 * Carries out the helpers of TestFiles.h with the ANSI Win32 calls, and adds the child processes
 * that hold a file for a test. HeldOpen either opens the file itself or starts this same test
 * program again through WaitingChild; in that second process HoldingChild takes over before main.
 * The two processes talk over two pipes: one byte from the child says whether it holds the file,
 * and closing the other pipe tells it to let go.
 */
#include "TestFiles.h"

#include <windows.h>

#include <utility>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace setup::engine::test {
namespace {

// Deletes depth first, since Windows removes only empty folders. Errors are ignored, and a path
// that does not exist simply leaves nothing to do.
void RemoveTree(const AnsiString& path) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const AnsiString name = entry.cFileName;
            if (name == "." || name == "..") continue;
            const AnsiString child = path + "\\" + name;
            // Windows refuses to delete a read-only file, which tests make with SetReadOnly, so
            // the attributes are reset first.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(find, &entry));
        // The search keeps the folder open, so it has to end before the folder can be removed.
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    char base[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof base, base);
    // 0 means failure, and a larger number is the size that would have been needed, with nothing
    // usable in the buffer.
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    AnsiString folder(base, n);
    // Windows ends this path with a separator, whereas Path() promises none.
    if (folder.back() == '\\') folder.pop_back();
    path_ = folder + "\\engine-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // A process number can come round again, and CreateDirectoryA fails on a folder that is still
    // there from an earlier run.
    RemoveTree(path_);
    if (!CreateDirectoryA(path_.c_str(), nullptr)) throw std::runtime_error("cannot make " + path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool MakeFolder(const AnsiString& path) { return CreateDirectoryA(path.c_str(), nullptr) != FALSE; }

void RemoveFolder(const AnsiString& path) { RemoveTree(path); }

void WriteBytes(const AnsiString& path, const std::string& bytes) {
    // An existing file is emptied and written anew; one marked read-only makes this fail and
    // throw.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) throw std::runtime_error("cannot write " + path);
}

bool RemoveFile(const AnsiString& path) { return DeleteFileA(path.c_str()) != FALSE; }

bool RenameFile(const AnsiString& from, const AnsiString& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::optional<std::string> ReadBytes(const AnsiString& path) {
    // Sharing for writing lets a test read a file that is still open elsewhere for writing. A file
    // held without sharing still cannot be opened and gives nothing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char block[65536];
    DWORD n = 0;
    while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
    CloseHandle(file);
    return bytes;
}

std::vector<AnsiString> List(const AnsiString& folder) {
    std::vector<AnsiString> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const AnsiString name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

void SetReadOnly(const AnsiString& path, bool readOnly) {
    SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

// For a missing file this is INVALID_FILE_ATTRIBUTES, in which every bit is set, so testing a
// single bit would seem to succeed.
unsigned long Attributes(const AnsiString& path) { return GetFileAttributesA(path.c_str()); }

void SetAttributes(const AnsiString& path, unsigned long bits) {
    SetFileAttributesA(path.c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits);
}

AnsiString CurrentFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return AnsiString(buffer, n);
}

void SetCurrentFolder(const AnsiString& path) { SetCurrentDirectoryA(path.c_str()); }

}  // namespace setup::engine::test

namespace setup::engine::test {
namespace {

constexpr char kHoldSwitch[] = "--hold-open=";

// The share mode 0 makes every other attempt to open the file's data fail until this handle is
// closed.
HANDLE OpenWithoutSharing(const AnsiString& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The child's side: started as "<this test> --hold-open=<path>", it opens the file, answers one
// byte on standard output ("1" holding, "0" not) and keeps the file until its standard input
// closes. It runs before main, so no test runs in the child.
struct HoldingChild {
    // Runs while the program's globals are set up. In an ordinary test run the switch is missing
    // and the constructor returns at once.
    HoldingChild() {
        const std::string commandLine = GetCommandLineA();
        const auto at = commandLine.find(kHoldSwitch);
        if (at == std::string::npos) return;
        // Everything after the switch is the path, so the switch must come last and the path stays
        // unquoted, even with spaces: --hold-open=D:\a b.txt gives "D:\a b.txt". sizeof counts the
        // closing null, hence the 1 taken off.
        const AnsiString path = commandLine.substr(at + sizeof kHoldSwitch - 1);
        HANDLE file = OpenWithoutSharing(path);
        DWORD n = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), file == INVALID_HANDLE_VALUE ? "0" : "1", 1, &n, nullptr);
        char byte;
        // Blocks until the parent closes its end of the pipe, by Release or by ending itself;
        // bytes sent before that are ignored.
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr) && n > 0) {
        }
        // Ending the process closes the file and keeps main, and with it the tests, from starting.
        ExitProcess(0);
    }
} holdingChild;

}  // namespace

AnsiString ThisProgram() {
    char self[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    return AnsiString(self, n);
}

AnsiString ProgramBeside(const AnsiString& name) {
    const AnsiString self = ThisProgram();
    return self.substr(0, self.find_last_of('\\') + 1) + name;
}

WaitingChild::WaitingChild(std::string commandLine) {
    // Makes the pipe handles inheritable, which the child needs for its standard input and output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild, &inherit, 0)) return;
    if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
        CloseHandle(childIn);
        CloseHandle(toChild);
        return;
    }
    // The parent's own ends must not be inherited: a child holding a copy of toChild would keep
    // its own input open and never see it end.
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);  // its message when it fails
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    CloseHandle(childIn);
    CloseHandle(childOut);  // so that the read below ends if the child does
    if (started) {
        CloseHandle(child.hThread);
        process_ = child.hProcess;
        char answer = '0';
        DWORD got = 0;
        // Waits without a time limit, until the child answers or ends. A child that ends without
        // answering leaves got at 0 and so counts as not ready.
        ReadFile(fromChild, &answer, 1, &got, nullptr);
        ready_ = got == 1 && answer == '1';
    }
    CloseHandle(fromChild);
    // Kept even if the child did not start; Release closes it either way.
    release_ = toChild;
}

WaitingChild::~WaitingChild() { Release(10000); }

// May be called again: both handles are cleared, so a second call, such as the destructor's,
// returns -1 at once. A child that outlasts the wait is not ended, but its handle is closed all
// the same.
long WaitingChild::Release(unsigned long waitMilliseconds) {
    if (release_) CloseHandle(release_);  // the child sees the end of its input
    release_ = nullptr;
    if (!process_) return -1;
    long code = -1;
    if (WaitForSingleObject(process_, waitMilliseconds) == WAIT_OBJECT_0) {
        DWORD exit = 0;
        GetExitCodeProcess(process_, &exit);
        code = static_cast<long>(exit);
    }
    CloseHandle(process_);
    process_ = nullptr;
    return code;
}

// The caller must close the handle. The child goes on waiting until Release or the destructor
// closes the pipe, and neither then waits for it to end.
void* WaitingChild::TakeProcess() { return std::exchange(process_, nullptr); }

HeldOpen::HeldOpen(const AnsiString& path, bool byAnotherProcess) {
    if (!byAnotherProcess) {
        HANDLE file = OpenWithoutSharing(path);
        holding_ = file != INVALID_HANDLE_VALUE;
        if (holding_) file_ = file;
        return;
    }
    // The program's path is quoted because it may hold spaces; the file's path is not, since the
    // child takes the rest of the line as it stands.
    child_ = std::make_unique<WaitingChild>("\"" + ThisProgram() + "\" " + kHoldSwitch + path);
    holding_ = child_->Ready();
}

// Only a handle that was really opened is stored in file_. A child is let go right after this
// body, when child_ is destroyed and its destructor waits up to 10 seconds.
HeldOpen::~HeldOpen() {
    if (file_) CloseHandle(file_);
}

}  // namespace setup::engine::test
