// The root of the program's error family. Every failure the user can meet derives from
// Exception; the application object catches them where they leave an event handler and shows
// Message() in the standard error box. Each class lives beside the code that throws it.
// Messages are UTF-8; names and paths given in ANSI bytes are converted when the message is made,
// so a message never mixes encodings. An error may add lines below its message that say why it
// happened and what the user can do (Details); the message itself stays the one line it always was.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "base/TextCodec.h"

namespace setup {

class Exception : public std::exception {
public:
    explicit Exception(std::string messageUtf8, std::string detailsUtf8 = {})
        : message_(std::move(messageUtf8)), details_(std::move(detailsUtf8)) {}
    const std::string& Message() const noexcept { return message_; }
    // Lines shown below the message, separated by "\n"; empty when there is nothing to add.
    const std::string& Details() const noexcept { return details_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::string details_;
};

// Fills the one "%s" of a UTF-8 message pattern with an ANSI name or path.
std::string FormatErrorMessage(std::string_view patternUtf8, const AnsiString& ansiArgument);

// A resource of the executable that is missing or cannot be loaded. Shared: the payload streams
// and the window toolkit's form loader both read the program's resources.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const AnsiString& resourceName)
        : Exception(FormatErrorMessage("%s リソースが見つかりません", resourceName)) {}
};

}  // namespace setup
