#include "engine/StreamErrors.h"

#include "engine/FailureAdvice.h"

namespace setup {
namespace {

constexpr const char* kWriteError = "ストリームへの書き込みエラー";

}  // namespace

// Passes no cause, so Cause() gives kNoError and the details stay empty.
EStreamError EStreamError::OutOfMemory() {
    return EStreamError("メモリストリームの拡大中にメモリが足りなくなりました");
}

EFCreateError::EFCreateError(const AnsiString& path, SystemError cause)
    : EStreamError(FormatErrorMessage("ファイル %s を作成できません", path), cause, engine::FailureDetails(cause)) {}

EWriteError::EWriteError(SystemError cause) : EStreamError(kWriteError, cause, engine::FailureDetails(cause)) {}

EWriteError::EWriteError(SystemError cause, std::string details)
    : EStreamError(kWriteError, cause, std::move(details)) {}

// The room check throws this before any write has failed, so the cause is set here instead of
// coming from a call.
EWriteError EWriteError::NoRoom(const AnsiString& volume, std::uint64_t neededBytes, std::uint64_t freeBytes) {
    return EWriteError(win32::kDiskFull, engine::NoRoomDetails(volume, neededBytes, freeBytes));
}

EWriteError EWriteError::NotKept(const AnsiString& path) {
    return EWriteError(win32::kNoError, engine::NotKeptDetails(path));
}

}  // namespace setup
