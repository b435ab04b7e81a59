// The one error of form descriptions, from the text on the build machine to the bindings checked
// at run time.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace setup::forms {

// A malformed description, or one that does not fit the code loading it.
// Message(): "<source>(<line>): <what is wrong>"; "<source>: <what is wrong>" for kNoLine.
class EFormDescriptionError : public Exception {
public:
    static constexpr int kNoLine = -1;

    // The message is `what`, or its pieces joined (FormSpec.cpp).
    EFormDescriptionError(const std::string& source, int line, std::initializer_list<std::string_view> what);
    EFormDescriptionError(const std::string& source, int line, const std::string& what);
};

}  // namespace setup::forms
