// The program's error family. Every failure the user can meet is one of these; the application
// object catches them where they leave an event handler and shows Message() in the standard
// error box. Messages are UTF-8; names and paths given in ANSI bytes are converted when the
// message is made, so a message never mixes encodings.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "toolkit/TextCodec.h"

namespace setup {

class Exception : public std::exception {
public:
    explicit Exception(std::string messageUtf8) : message_(std::move(messageUtf8)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A silent error: it ends the handler and no box is shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("") {}
};

class ERangeError : public Exception {
public:
    ERangeError();
};

class EResNotFound : public Exception {
public:
    explicit EResNotFound(const AnsiString& resourceName);
};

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

// A payload resource whose container or decoded content fails its check.
class EPayloadDamaged : public Exception {
public:
    explicit EPayloadDamaged(const AnsiString& resourceName);
};

class ERegistryException : public Exception {
public:
    using Exception::Exception;
    static ERegistryException CreateKeyFailed(const AnsiString& keyName);
    static ERegistryException SetValueFailed(const AnsiString& valueName);
    static ERegistryException InvalidDataType(const AnsiString& valueName);
    static ERegistryException GetValueFailed(const AnsiString& valueName);
};

// The folder dialog could not create the folder the user accepted.
class ECreateDirectoryError : public Exception {
public:
    ECreateDirectoryError();
};

}  // namespace setup
