#include "engine/StreamErrors.h"

namespace setup {

EStreamError EStreamError::OutOfMemory() {
    return EStreamError("メモリストリームの拡大中にメモリが足りなくなりました");
}

EFCreateError::EFCreateError(const AnsiString& path)
    : EStreamError(FormatErrorMessage("ファイル %s を作成できません", path)) {}

EWriteError::EWriteError() : EStreamError("ストリームへの書き込みエラー") {}

}  // namespace setup
