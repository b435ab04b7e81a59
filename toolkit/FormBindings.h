// What the code loading a form bound, and the check of a form against it at run time: the class,
// a member of the right kind for every control and a control for every member, a handler for
// every event. Portable; TForm (Form.h) runs it before any window is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/FormSpec.h"

namespace setup::forms {

// The member bound to each control name, with its kind, and the names of the registered
// handlers. A handful of each: searched in order. The names are views: of the loading code's
// literals, or of strings that outlive the check.
struct Bindings {
    struct Member {
        std::string_view name;
        ControlKind kind = ControlKind::Button;
        void* target = nullptr;  // the loading code's; the check does not look at it
    };
    std::vector<Member> members;
    std::vector<std::string_view> handlers;

    // The place of a name in its list; the list's size when it is not there.
    std::size_t MemberIndex(std::string_view name) const;
    std::size_t HandlerIndex(std::string_view name) const;
};

// Throws EFormDescriptionError, with the description's line, at the first mismatch.
void CheckBindings(const FormSpec& form, const std::string& className, const Bindings& bindings,
                   const std::string& source);

}  // namespace setup::forms
