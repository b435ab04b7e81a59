// Forms built from form descriptions (see FormDescription.h for the format).
//
// A derived form binds its control members and its handlers by name, then loads the description
// held in the executable as resource type RT_RCDATA named after its class in capitals:
//
//     TForm1::TForm1() : TForm("TForm1") {
//         Bind("Image1", Image1); Bind("Label1", Label1); Bind("Button1", Button1);
//         On("FormCreate", [this] { FormCreate(this); });
//         On("Button1Click", [this] { Button1Click(this); });
//         Load();
//     }
//
// The resource is the description's form image (FormImage.h), which the build read and checked.
// Load takes the form's settings from it. The window (hidden) and its controls, which set every
// bound member and wire the events, are made by Load, or, when the form's class asks for it with
// TFormWindow::WhenShown, by its first Show or ShowModal (or HandleNeeded): a dialog that the
// program may never show costs the start-up nothing. Such a form has no creation handler and is
// not Visible in its description, as both would need the window at once.
// A description with Scaled = True (or no Scaled) is laid out for the screen: every position,
// size and the font height is taken as designed at its PixelsPerInch (96 when absent) and scaled
// to the screen's density by the rule of Scaling.h, the window's frame as PlaceForm (FormSpec.h)
// says. Scaled = False takes the lengths as pixels. The description is kept with the form: moved to
// a screen of another density (WM_DPICHANGED), the form is laid out again from it.
// Before any window is made the image is checked against the bindings (FormBindings.h): a control
// with no binding, or an event naming a handler that was not registered with On, is an
// EFormDescriptionError naming it. A missing resource is EResNotFound with the resource name. The
// creation handler runs at the end of Load, guarded (an error in it is shown and the form is
// still made).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ScopedWin.h"
#include "toolkit/Callback.h"
#include "toolkit/Controls.h"
#include "toolkit/FormBindings.h"
#include "toolkit/Graphics.h"
#include "toolkit/ModalLoop.h"
#include "toolkit/Scaling.h"
#include "toolkit/Window.h"

namespace setup {

// When a form's window and controls are made: by Load, or at the form's first showing.
enum class TFormWindow { AtLoad, WhenShown };

class TForm : public TWindowObject {
public:
    ~TForm() override;

    // Centred on the primary screen, by the rule of Window.h.
    void CentreOnScreen();
    int ClientWidth() const;
    int ClientHeight() const;

    std::string Caption() const;
    TColor Color() const { return color_; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    // The form's font, its height already scaled for the screen.
    const TFont& Font() const { return font_; }

    // The density the form is laid out for (the screen's when the description says Scaled =
    // True, its PixelsPerInch otherwise), and a designed length in pixels at that density, by the
    // rule of Scaling.h. The controls and the window were made with it; code that draws designed
    // geometry of its own (a banner, text offsets) uses it too, again in DpiChanged.
    int PixelsPerInch() const { return pixelsPerInch_; }
    int ScaleDesigned(int designed) const { return ScaleLength(designed, pixelsPerInch_, designDpi_); }

    // Makes the window and the controls of a form that waits for its first showing; nothing when
    // they are there.
    void HandleNeeded();

    bool Visible() const;
    // Show runs the show handler first and puts the window on screen afterwards (not at all when
    // the handler closed the form).
    void Show();
    void Hide();

    // Close: the main form ends the message loop (Application().Terminate()) and hides; a modal
    // form sets the cancel result, which ends its modal loop once the running handler has
    // returned; any other form hides. The close box, Alt+F4 and the system menu do the same.
    void Close();

    // Shows the form modally and returns its modal result. Other windows of the program are
    // disabled meanwhile; afterwards the form is hidden, and the window that was active gets
    // activation and focus back. Centring is left to the form's show handler.
    // (Qualified: inside the class, ModalResult names the member function.)
    setup::ModalResult ShowModal();
    setup::ModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(setup::ModalResult result) { modalResult_ = result; }

    // The controls in creation order.
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
    // Buttons in tab order.
    std::vector<TButton*> TabOrderList() const;

    // The form that owns a window handle (the form's own), or null: TWindowObject::FromHandle.
    static TForm* FromHandle(HWND window);

protected:
    explicit TForm(std::string className);

    // Names are the literals of the form's code: kept as they are, never copied.
    void Bind(const char* controlName, TButton*& member) { Bind(controlName, forms::ControlKind::Button, &member); }
    void Bind(const char* controlName, TLabel*& member) { Bind(controlName, forms::ControlKind::Label, &member); }
    void Bind(const char* controlName, TImage*& member) { Bind(controlName, forms::ControlKind::Image, &member); }
    // A handler captures at most `this` (Callback.h).
    void On(const char* handlerName, TCallback<void()> handler);

    // Loads the resource named ClassName() in capitals.
    void Load(TFormWindow made = TFormWindow::AtLoad);
    // Loads a form image given as bytes (the resource's content); `sourceName` names it in errors.
    void LoadFromImage(std::string_view image, const std::string& sourceName, TFormWindow made = TFormWindow::AtLoad);

    // Every message of the form's window, from WM_NCCREATE on (Window.h).
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // After the form took a new density (the window moved to a screen of another one): what the
    // form draws itself, it draws again here.
    virtual void DpiChanged() {}

private:
    friend class TApplication;
    friend class TControl;
    friend class TButton;
    friend class TLabel;
    friend class TImage;

    void Bind(const char* controlName, forms::ControlKind kind, void* member);
    // Takes the form's own settings from a description that has been read and checked.
    void TakeSettings(const forms::FormSpec& spec);
    // Makes the window and the controls of the description.
    void Build();
    void MakeWindow();
    void MakeControl(const forms::ControlSpec& spec);
    // The font, the controls and the window at density `dpi`, the window first at the rectangle
    // Windows suggests.
    void ChangeDpi(int dpi, const RECT& suggested);
    // Where the designed lengths put a control, and the window around a frame of `here`, at the
    // form's density: at the making and at each change of density alike.
    forms::Bounds ControlBounds(const forms::ControlSpec& control) const;
    forms::Bounds FormBounds(SIZE here) const;
    // The control made from the description's control i, when that is a button; null otherwise.
    TButton* ButtonAt(std::size_t i) const;
    DWORD Style(DWORD& exStyle) const;
    TCallback<void()> HandlerNamed(const std::string& name) const;
    void ShowWith(int showCommand);
    void DoShowHandler();
    HFONT FontHandle() const { return fontHandle_.Get(); }
    HBRUSH BackgroundBrush() const { return brush_.Get(); }
    void FocusFirstControl();

    std::string className_;
    TColor color_ = clBtnFace;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TFont font_;
    int designDpi_ = kDesignPixelsPerInch;
    int pixelsPerInch_ = kDesignPixelsPerInch;
    ScopedFont fontHandle_;  // released after the window is destroyed
    ScopedBrush brush_;
    // What the form's code bound, by name, for the check of the description; a handful each,
    // searched in order. Binding a name again replaces its entry.
    forms::Bindings bound_;  // each member's target: its TButton**, TLabel** or TImage**
    std::vector<TCallback<void()>> handlers_;  // as bound_.handlers
    std::vector<std::unique_ptr<TControl>> controls_;
    std::unique_ptr<forms::FormSpec> description_;  // the description, for the making and each change of density
    TCallback<void()> onCreate_;
    TCallback<void()> onShow_;
    bool modal_ = false;
    setup::ModalResult modalResult_ = setup::ModalResult::None;
    unsigned closeCount_ = 0;
    HWND lastFocus_ = nullptr;
};

}  // namespace setup
