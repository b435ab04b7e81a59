#include "toolkit/FormBindings.h"

#include <algorithm>
#include <initializer_list>

namespace setup::forms {
namespace {

// The message in pieces: one place that joins them, rather than a chain of + at every throw.
[[noreturn]] void Fail(const std::string& source, int line, std::initializer_list<std::string_view> pieces) {
    std::string what;
    for (std::string_view piece : pieces) what += piece;
    throw EFormDescriptionError(source, line, what);
}

void CheckHandler(const HandlerRef& handler, const char* event, const Bindings& bindings, const std::string& source) {
    if (!handler.name.empty() &&
        std::find(bindings.handlers.begin(), bindings.handlers.end(), handler.name) == bindings.handlers.end())
        Fail(source, handler.line, {"no handler '", handler.name, "' registered for ", event});
}

}  // namespace

void CheckBindings(const FormSpec& form, const std::string& className, const Bindings& bindings,
                   const std::string& source) {
    if (form.className != className)
        Fail(source, form.line, {"the description is of class ", form.className, ", not ", className});
    CheckHandler(form.onCreate, "OnCreate", bindings, source);
    CheckHandler(form.onShow, "OnShow", bindings, source);
    for (const ControlSpec& control : form.controls) {
        const auto member = std::find_if(bindings.members.begin(), bindings.members.end(),
                                         [&](const auto& m) { return m.first == control.name; });
        if (member == bindings.members.end()) Fail(source, control.line, {"no member bound to control ", control.name});
        if (member->second != control.kind)
            Fail(source, control.line,
                 {"control ", control.name, " is a ", ControlClassName(control.kind), ", its member is not"});
        CheckHandler(control.onClick, "OnClick", bindings, source);
    }
    for (const auto& [name, kind] : bindings.members)
        if (std::none_of(form.controls.begin(), form.controls.end(), [&](const auto& c) { return c.name == name; }))
            Fail(source, form.line, {"member ", name, " is bound but the description has no such control"});
}

}  // namespace setup::forms
