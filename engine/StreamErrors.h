// The stream errors: the memory stream cannot grow, a file cannot be created or written.
#pragma once

#include "base/Exception.h"

namespace setup {

class EStreamError : public Exception {
public:
    using Exception::Exception;
    static EStreamError OutOfMemory();
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const AnsiString& path);
};

class EWriteError : public EStreamError {
public:
    EWriteError();
};

}  // namespace setup
