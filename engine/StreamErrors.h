// The stream errors: the memory stream cannot grow, a file cannot be created or written. Each
// keeps the Win32 error of the call that failed, and tells the player below its message why it
// failed and what to do (engine/FailureAdvice.h).
#pragma once

#include <cstdint>

#include "base/Exception.h"
#include "base/SystemError.h"

namespace setup {

class EStreamError : public Exception {
public:
    explicit EStreamError(std::string messageUtf8, SystemError cause = win32::kNoError, std::string detailsUtf8 = {})
        : Exception(std::move(messageUtf8), std::move(detailsUtf8)), cause_(cause) {}
    static EStreamError OutOfMemory();
    // The Win32 error of the call that failed; kNoError when no system call failed.
    SystemError Cause() const { return cause_; }

private:
    SystemError cause_;
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const AnsiString& path, SystemError cause = win32::kNoError);
};

class EWriteError : public EStreamError {
public:
    explicit EWriteError(SystemError cause = win32::kNoError);
    // The volume lacks room for the update: the message of a failed write, with the room needed
    // and the room free below it.
    static EWriteError NoRoom(const AnsiString& volume, std::uint64_t neededBytes, std::uint64_t freeBytes);
    // The file at path, read back from the disk, is not what was written to it: a failing or
    // counterfeit drive.
    static EWriteError NotKept(const AnsiString& path);

private:
    EWriteError(SystemError cause, std::string details);
};

}  // namespace setup
