/*
 * Checks a form against the names its loading code registered and throws at the first
 * disagreement. CheckBindings compares the class first, then the form's own two handlers, then
 * each control with its member and click handler, and last goes back from the members to the
 * controls, so a name missing on either side is found. The lookups answer a missing name with the
 * list's size, which has to be compared before the answer is used as an index.
 */
#include "toolkit/FormBindings.h"

#include <initializer_list>

namespace setup::forms {
namespace {

// The message in pieces, which the error joins: no chain of + at every throw.
[[noreturn]] void Fail(const std::string& source, int line, std::initializer_list<std::string_view> pieces) {
    throw EFormDescriptionError(source, line, pieces);
}

bool HasControl(const FormSpec& form, std::string_view name) {
    for (const ControlSpec& control : form.controls)
        if (control.name == name) return true;
    return false;
}

void CheckHandler(const HandlerRef& handler, const char* event, const Bindings& bindings, const std::string& source) {
    // An empty name means the description leaves the event unset, which needs no handler.
    if (!handler.name.empty() && bindings.HandlerIndex(handler.name) == bindings.handlers.size())
        Fail(source, handler.line, {"no handler '", handler.name, "' registered for ", event});
}

}  // namespace

std::size_t Bindings::MemberIndex(std::string_view name) const {
    std::size_t i = 0;
    while (i < members.size() && members[i].name != name) ++i;
    return i;
}

std::size_t Bindings::HandlerIndex(std::string_view name) const {
    std::size_t i = 0;
    while (i < handlers.size() && handlers[i] != name) ++i;
    return i;
}

void CheckBindings(const FormSpec& form, const std::string& className, const Bindings& bindings,
                   const std::string& source) {
    if (form.className != className)
        Fail(source, form.line, {"the description is of class ", form.className, ", not ", className});
    CheckHandler(form.onCreate, "OnCreate", bindings, source);
    CheckHandler(form.onShow, "OnShow", bindings, source);
    for (const ControlSpec& control : form.controls) {
        const std::size_t member = bindings.MemberIndex(control.name);
        // This test must come before the kind is read: an index equal to the size would reach past
        // the last member.
        if (member == bindings.members.size())
            Fail(source, control.line, {"no member bound to control ", control.name});
        if (bindings.members[member].kind != control.kind)
            Fail(source, control.line,
                 {"control ", control.name, " is a ", ControlClassName(control.kind), ", its member is not"});
        CheckHandler(control.onClick, "OnClick", bindings, source);
    }
    // The loop above starts from the controls, so it cannot notice a member that no control names.
    for (const Bindings::Member& member : bindings.members)
        if (!HasControl(form, member.name))
            Fail(source, form.line, {"member ", member.name, " is bound but the description has no such control"});
}

}  // namespace setup::forms
