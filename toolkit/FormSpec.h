// What a form description means, as plain values without any window code (portable, tested
// natively and fuzzed); TForm makes its window and controls from them (Form.h).
//
// The way there: the build reads each description's text (FormDescription.h, FormReader.h) and
// stores what it means as a form image (FormImage.h), the resource the program carries; the
// program decodes the image and checks it against what its loading code bound (FormBindings.h).
// Every mistake on that way is an EFormDescriptionError "<source>(<line>): <what>", with the
// line of the text, so a typo never goes unnoticed.
//
// Lengths stay as designed (at PixelsPerInch); PlaceForm and ScaleLength (Scaling.h) turn them
// into pixels of a screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/FontAndColor.h"
#include "toolkit/FormError.h"
#include "toolkit/Scaling.h"

namespace setup {

enum class TFormBorderStyle { bsSizeable, bsDialog };

}  // namespace setup

namespace setup::forms {

enum class ControlKind { Button, Label, Image };

// The densities a description may be designed at.
inline constexpr int kMinPixelsPerInch = 24, kMaxPixelsPerInch = 960;

// An event's handler, by name ("" for none), and the line of the description that names it.
struct HandlerRef {
    std::string name;
    int line = 0;
};

struct ControlSpec {
    ControlKind kind = ControlKind::Button;
    std::string name;
    int line = 0;  // of its "object" line
    int left = 0, top = 0, width = 0, height = 0;
    std::optional<std::string> caption;  // buttons and labels
    std::optional<bool> visible;
    std::optional<bool> enabled;  // buttons
    std::optional<bool> autoSize;  // labels
    std::optional<int> tabOrder;  // buttons
    HandlerRef onClick;  // buttons
};

struct FormSpec {
    std::string name;  // "Form1"
    std::string className;  // "TForm1"
    int line = 0;  // of its "object" line
    std::string caption;
    // Outer position and size, or the client area's size (never both sizes).
    std::optional<int> left, top, width, height, clientWidth, clientHeight;
    TColor color = clBtnFace;
    TFormBorderStyle borderStyle = TFormBorderStyle::bsSizeable;
    TFont font;
    bool scaled = true;
    int pixelsPerInch = kDesignPixelsPerInch;  // of the design
    bool visible = false;
    HandlerRef onCreate, onShow;
    std::vector<ControlSpec> controls;  // in the description's order
};

// The class name a control kind is written with ("TButton", "TLabel", "TImage").
const char* ControlClassName(ControlKind kind);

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
