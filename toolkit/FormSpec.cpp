/*
 * Builds the text of description errors, gives control kinds their class names and works out a
 * form's window bounds in pixels. These parts share no state; the sums for the bounds are done in
 * 64 bits and brought back to int by Clamped.
 */
#include "toolkit/FormSpec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace setup::forms {
namespace {

// Values beyond int stop at its limits: INT_MAX + 16 becomes INT_MAX.
int Clamped(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

namespace {

std::string FormErrorMessage(const std::string& source, int line, std::initializer_list<std::string_view> what) {
    std::string message = source;
    // Gives "form(12): text" with a line and "form: text" without one.
    if (line != EFormDescriptionError::kNoLine) {
        message += '(';
        message += std::to_string(line);
        message += ')';
    }
    message += ": ";
    for (std::string_view piece : what) message += piece;
    return message;
}

}  // namespace

EFormDescriptionError::EFormDescriptionError(const std::string& source, int line,
                                             std::initializer_list<std::string_view> what)
    : Exception(FormErrorMessage(source, line, what)) {}

EFormDescriptionError::EFormDescriptionError(const std::string& source, int line, const std::string& what)
    : Exception(FormErrorMessage(source, line, {std::string_view(what)})) {}

const char* ControlClassName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
        return "TLabel";
    case ControlKind::Image:
        return "TImage";
    case ControlKind::Button:
        // Leaves the switch for the last return, so the result is never null.
        break;
    }
    return "TButton";
}

Bounds PlaceForm(const FormSpec& form, int dpi, Size frameHere, Size frameAtDesign) {
    const auto scale = [&](std::int64_t designed) { return ScaleLength(Clamped(designed), dpi, form.pixelsPerInch); };
    Bounds b{scale(form.left.value_or(0)), scale(form.top.value_or(0)), form.width.value_or(320),
             form.height.value_or(240)};
    if (form.clientWidth || form.clientHeight) {
        // From 96 to 144, a client width of 200 with a frame of 16 here gives 300 + 16 = 316. A
        // missing side counts as 0.
        b.width = Clamped(std::int64_t{scale(form.clientWidth.value_or(0))} + frameHere.width);
        b.height = Clamped(std::int64_t{scale(form.clientHeight.value_or(0))} + frameHere.height);
    } else if (dpi != form.pixelsPerInch) {
        // From 96 to 144, with frames of 16 at design and 22 here, 320 becomes 304 * 1.5 + 22 =
        // 478. At the design density the outer size stays unchanged.
        b.width = Clamped(std::int64_t{scale(std::int64_t{b.width} - frameAtDesign.width)} + frameHere.width);
        b.height = Clamped(std::int64_t{scale(std::int64_t{b.height} - frameAtDesign.height)} + frameHere.height);
    }
    return b;
}

}  // namespace setup::forms
