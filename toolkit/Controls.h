// The controls a form description can hold: TButton, TLabel, TImage. A form makes them while it
// loads its description and owns them; code reaches them through the member pointers it bound
// (see Form.h). Captions are UTF-8 in code and are shown through the wide-character API.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "toolkit/Callback.h"
#include "toolkit/FormSpec.h"
#include "toolkit/Graphics.h"
#include "toolkit/Window.h"

namespace setup {

class TForm;

// How a control is made: its name from the form description, its caption (UTF-8; buttons and
// labels) and where it goes, in pixels of the form's client area (designed lengths scaled, by the
// rule of Scaling.h: TForm::ControlBounds, at its making and at each change of density).
struct TControlArgs {
    std::string name = {};  // defaults for all: a designated initializer may leave any member out
    std::string caption = {};
    forms::Bounds bounds = {};
    // Labels: take the size of the caption (width and height are then not used).
    bool autoSize = true;
};

class TControl : public TWindowObject {
public:
    ~TControl() override;

    bool Visible() const;
    void SetVisible(bool visible);

    // At a change of density: the form's new font, and the bounds its designed lengths have there.
    virtual void Place(const forms::Bounds& bounds);

protected:
    TControl(TForm& parent, std::string name) : TWindowObject(std::move(name)), parent_(parent) {}
    void Attach(HWND handle);
    HWND Origin() const override;

    TForm& parent_;
};

class TButton : public TControl {
public:
    // Made with its caption: one call to the window system fewer than setting it afterwards.
    TButton(TForm& parent, const TControlArgs& args);

    std::string Caption() const;
    void SetCaption(const std::string& captionUtf8);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    int TabOrder() const { return tabOrder_; }

    // Runs OnClick, as a mouse click or Enter on the focused button does.
    void Click();
    TCallback<void()> OnClick;

private:
    friend class TForm;
    int tabOrder_ = -1;
};

// A single line of text in the form's font, never wrapped. With AutoSize (the default) the label
// takes the size of its text, an empty caption the size of one space.
class TLabel : public TControl {
public:
    // Made with its caption and sized once, as AutoSize says.
    TLabel(TForm& parent, const TControlArgs& args);

    std::string Caption() const;
    void SetCaption(const std::string& captionUtf8);
    // Paints the label at once (UpdateWindow), without waiting for the message loop.
    void Repaint();

    // Measured again in the new font.
    void Place(const forms::Bounds& bounds) override;

private:
    SIZE TextSize(std::wstring text) const;
    void AdjustSize();
    bool autoSize_ = true;
};

// Shows its picture, a bitmap of the control's size made (white) the first time the canvas is
// asked for, at the top-left corner, unscaled. Repaints only copy the bitmap.
class TImage : public TControl {
public:
    TImage(TForm& parent, const TControlArgs& args);
    ~TImage() override;

    TCanvas& Canvas();
    // Null until Canvas() was first called.
    TBitmap* Picture() const { return picture_.get(); }

    // What a screen reader says for the picture: the window's text, which the image never paints
    // (it shows only its bitmap) and which the system's standard accessible object gives as the
    // window's name. A picture of text is otherwise silent.
    void SetAccessibleName(const std::string& textUtf8);

    // The picture goes with the old size: the form draws it again at the new scale.
    void Place(const forms::Bounds& bounds) override;

private:
    friend class TForm;
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::unique_ptr<TBitmap> picture_;
    // The whole control is invalid until its next paint: a drawing of many strokes (the banner's
    // rows) asks the window system once, not once a stroke.
    bool repaintPending_ = false;
};

}  // namespace setup
