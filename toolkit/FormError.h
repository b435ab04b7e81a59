// The one error of form descriptions, from the text on the build machine to the bindings checked
// at run time.
#pragma once

#include <string>

#include "base/Exception.h"

namespace setup::forms {

// A malformed description, or one that does not fit the code loading it.
// Message(): "<source>(<line>): <what is wrong>"; "<source>: <what is wrong>" where no line applies.
class EFormDescriptionError : public Exception {
public:
    EFormDescriptionError(const std::string& source, int line, const std::string& what);  // FormSpec.cpp
    EFormDescriptionError(const std::string& source, const std::string& what);
};

}  // namespace setup::forms
