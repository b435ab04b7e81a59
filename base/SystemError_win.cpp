#include "base/SystemError.h"

#include <windows.h>

#include "base/TextCodec.h"

namespace setup {

static_assert(win32::kFileNotFound == ERROR_FILE_NOT_FOUND && win32::kPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(win32::kAccessDenied == ERROR_ACCESS_DENIED && win32::kWriteProtect == ERROR_WRITE_PROTECT);
static_assert(win32::kGenFailure == ERROR_GEN_FAILURE);
static_assert(win32::kSharingViolation == ERROR_SHARING_VIOLATION && win32::kLockViolation == ERROR_LOCK_VIOLATION);
static_assert(win32::kHandleDiskFull == ERROR_HANDLE_DISK_FULL && win32::kDiskFull == ERROR_DISK_FULL);
static_assert(win32::kFileExists == ERROR_FILE_EXISTS && win32::kAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(win32::kInvalidName == ERROR_INVALID_NAME && win32::kFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(win32::kUnableToRemoveReplaced == ERROR_UNABLE_TO_REMOVE_REPLACED);
static_assert(win32::kUnableToMoveReplacement == ERROR_UNABLE_TO_MOVE_REPLACEMENT);
static_assert(win32::kUnableToMoveReplacement2 == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);

std::string SystemErrorText(SystemError code) {
    // ALLOCATE_BUFFER makes the function store a buffer's address here, hence the cast of &text;
    // starting at null lets the free be skipped when none came back. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are passed.
    wchar_t* text = nullptr;
    // Language 0: the thread's, then the user's, then the system's language, as the system's own
    // messages choose.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : L"";
    if (text) LocalFree(text);
    // System texts usually end in "\r\n". One that holds nothing else becomes empty and falls back
    // to the number.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : WideToUtf8(message);
}

}  // namespace setup
