// Common ground of the toolkit's own dialog windows (the message dialog, the folder dialog).
//
// A dialog is a window of the system's dialog class made from an empty in-memory template, so the
// dialog manager supplies the keyboard: Tab and the arrow keys move the focus, Enter presses the
// default button, Esc sends IDCANCEL, Alt+letter (or the letter alone where no control wants
// characters) presses the control of that mnemonic. The controls are made in pixels by the derived
// class, all in the dialogs' font, so the layout does not depend on dialog units. Moved to a screen
// of another density (WM_DPICHANGED), the dialog runs the derived class's Create() again at that
// density: the code that made the controls places them anew.
//
// Windows-only.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "base/ScopedWin.h"

namespace setup::dialogs {

// The forms' default font (TFont in FontAndColor.h), its height scaled to this screen. Its
// Shift-JIS character set makes the font mapper pick a Japanese face even on a system whose ANSI
// code page is not Japanese. Made once, kept for the process; a dialog on a screen of another
// density has the same font made for that one.
HFONT DialogFont();

// Width and height of text drawn in `font`; lines break at "\n" and, when wider than maxWidth, at
// spaces.
SIZE MeasureText(const std::wstring& text, int maxWidth, HFONT font);

// How a dialog makes one of its controls: the window class and text, its styles (WS_CHILD and
// WS_VISIBLE are always added), its command id (-1 for a control that sends none) and where it
// goes, in pixels of the client area (designed lengths scaled, by the rule of Scaling.h), as a
// form's control is made (TControlArgs, Controls.h).
struct DialogControl {
    const wchar_t* className = L"STATIC";
    std::wstring text = {};  // defaults for all: a designated initializer may leave any member out
    DWORD style = 0;
    int id = -1;
    int left = 0, top = 0, width = 0, height = 0;
    DWORD exStyle = 0;
};

class DialogWindow {
public:
    DialogWindow() = default;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    virtual ~DialogWindow();

protected:
    // Makes the window (owned by the thread's active window, if any), lets Create() build it,
    // centres it on the screen and runs the toolkit's modal loop (which shows it) until
    // EndModal() or the application's end. The window is destroyed before this returns. An exception raised by a handler ends the dialog and is
    // raised again here.
    void Execute(const std::wstring& caption);

    // Ends the modal loop once the current message has been handled.
    void EndModal() { ended_ = true; }

    HWND Handle() const { return handle_; }
    // A length designed at 96 dpi, in pixels of the dialog's density (the rule of Scaling.h): the
    // dialogs lay out every position, size and glyph through it, as the forms do.
    int Scaled(int designed) const;
    // The dialogs' font at the dialog's density.
    HFONT Font() const { return font_ ? font_.Get() : DialogFont(); }
    // True while Create() runs again for a change of density.
    bool Remaking() const { return remaking_; }

    // Builds the controls, sets the client size and returns the control that gets the focus. Run
    // again at each change of density, after the window took the rectangle Windows suggests:
    // AddControl then places the control it made at that point, in the new font.
    virtual HWND Create() = 0;
    virtual void Command(int id, int notification, HWND control) = 0;
    // Any other message; return true when handled.
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

    // Made in the dialog's font.
    HWND AddControl(const DialogControl& control);
    void SetClientSize(int width, int height);

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ChangeDpi(int dpi, const RECT& suggested);

    HWND handle_ = nullptr;
    int dpi_ = 0;
    ScopedFont font_;  // at a density other than the screen's
    int placed_ = 0;  // controls AddControl made or placed in this run of Create()
    bool remaking_ = false;
    HWND initialFocus_ = nullptr;
    bool ended_ = false;
    std::exception_ptr failure_;
};

}  // namespace setup::dialogs
