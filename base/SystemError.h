// Win32 error codes as the program tells them apart, and their text in the user's language.
//
// The engine and the game folder logic also build natively, where <winerror.h> does not exist, so
// the codes they act on are mirrored here; the Windows half asserts that they match.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// A Win32 error code (what GetLastError returns); kNoError is success.
using SystemError = std::uint32_t;

namespace win32 {
inline constexpr SystemError kNoError = 0;
inline constexpr SystemError kFileNotFound = 2;
inline constexpr SystemError kPathNotFound = 3;
inline constexpr SystemError kAccessDenied = 5;
inline constexpr SystemError kWriteProtect = 19;
inline constexpr SystemError kGenFailure = 31;
inline constexpr SystemError kSharingViolation = 32;
inline constexpr SystemError kLockViolation = 33;
inline constexpr SystemError kHandleDiskFull = 39;
inline constexpr SystemError kFileExists = 80;
inline constexpr SystemError kDiskFull = 112;
inline constexpr SystemError kInvalidName = 123;
inline constexpr SystemError kAlreadyExists = 183;
inline constexpr SystemError kFilenameExcedRange = 206;
inline constexpr SystemError kUnableToRemoveReplaced = 1175;
inline constexpr SystemError kUnableToMoveReplacement = 1176;
inline constexpr SystemError kUnableToMoveReplacement2 = 1177;
}  // namespace win32

// The system's own sentence for code (FormatMessageW, in the user's language), UTF-8, without
// its trailing line breaks. Natively, and for a code the system has no text for, a plain
// "Windows error N".
std::string SystemErrorText(SystemError code);

}  // namespace setup
