// What the code loading a form bound, and the check of a form against it at run time: the class,
// a member of the right kind for every control and a control for every member, a handler for
// every event. Portable; TForm (Form.h) runs it before any window is made.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/FormSpec.h"

namespace setup::forms {

// The kind of the member bound to each control name, and the names of the registered handlers.
// A handful of each: searched in order. The names are views: of the loading code's literals, or
// of strings that outlive the check.
struct Bindings {
    std::vector<std::pair<std::string_view, ControlKind>> members;
    std::vector<std::string_view> handlers;
};

// Throws EFormDescriptionError, with the description's line, at the first mismatch.
void CheckBindings(const FormSpec& form, const std::string& className, const Bindings& bindings,
                   const std::string& source);

}  // namespace setup::forms
