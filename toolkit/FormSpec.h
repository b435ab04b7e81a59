// What a form description means, read into plain values without any window code (portable, tested
// natively and fuzzed); TForm makes its window and controls from them (Form.h).
//
// The reader takes the parsed tree (FormDescription.h) and checks every property against the
// object it belongs to: its name, the kind of its value and the values it may take. It also checks
// the description against what the loading code registered: the class, a member of the right kind
// for every control and a control for every member, a handler for every event. Each mistake is an
// EFormDescriptionError "<source>(<line>): <what>", so a typo never goes unnoticed.
//
// Lengths stay as designed (at PixelsPerInch); PlaceForm and ScaleLength (Scaling.h) turn them
// into pixels of a screen.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/FontAndColor.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Scaling.h"

namespace setup {

enum class TFormBorderStyle { bsSizeable, bsDialog };

}  // namespace setup

namespace setup::forms {

enum class ControlKind { Button, Label, Image };

// What the code loading a form registered: the kind of the member bound to each control name, and
// the names of its handlers.
struct Bindings {
    std::map<std::string, ControlKind> members;
    std::set<std::string> handlers;
};

struct ControlSpec {
    ControlKind kind = ControlKind::Button;
    std::string name;
    int left = 0, top = 0, width = 0, height = 0;
    std::optional<std::string> caption;  // buttons and labels
    std::optional<bool> visible;
    std::optional<bool> enabled;  // buttons
    std::optional<bool> autoSize;  // labels
    std::optional<int> tabOrder;  // buttons
    std::string onClick;  // buttons: a handler name, "" for none
};

struct FormSpec {
    std::string name;  // "Form1"
    std::string caption;
    // Outer position and size, or the client area's size (never both sizes).
    std::optional<int> left, top, width, height, clientWidth, clientHeight;
    TColor color = clBtnFace;
    TFormBorderStyle borderStyle = TFormBorderStyle::bsSizeable;
    TFont font;
    bool scaled = true;
    int pixelsPerInch = kDesignPixelsPerInch;  // of the design
    bool visible = false;
    std::string onCreate, onShow;  // handler names, "" for none
    std::vector<ControlSpec> controls;  // in the description's order
};

// Reads a parsed description of class `className`.
FormSpec ReadFormSpec(const ObjectDesc& description, const std::string& className, const Bindings& bindings,
                      const std::string& source);

struct Size {
    int width = 0, height = 0;
};

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};

// The density a form is laid out for: the screen's when it is Scaled, its own otherwise.
inline int LayoutDpi(const FormSpec& form, int screenDpi) { return form.scaled ? screenDpi : form.pixelsPerInch; }

// The window's outer bounds at `dpi` (LayoutDpi). frameHere is the frame and title bar around a
// client area at `dpi`, frameAtDesign the same frame at the design density. A client size scales
// and gets frameHere around it. An outer size (320 x 240 when absent) holds the frame of the
// design density: the client area inside it scales and frameHere goes around it.
Bounds PlaceForm(const FormSpec& form, int dpi, Size frameHere, Size frameAtDesign);

}  // namespace setup::forms
