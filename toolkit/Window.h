// Facts about any window that the forms, their controls and the toolkit's dialogs share, written
// once, and the common ground of forms and controls. Windows-only.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

// The window's text through the wide-character API ("" when it has none), so that Japanese reads
// the same whatever the ANSI code page; the UTF-8 forms are what captions are in code.
std::wstring WindowText(HWND window);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& textUtf8);

// The outer rectangle in the client coordinates of `parent`, or on the screen when it is null.
RECT WindowBounds(HWND window, HWND parent = nullptr);

// Width and height of the frame and title bar that a window of these styles puts around its
// client area, on this screen.
SIZE FrameAround(DWORD style, DWORD exStyle);

// Resizes the window so that its client area is width x height inside the frame it has; it keeps
// its position. The frame is measured, not asked of the system: after a change of density Windows
// 10 draws it at the new one, 8.1 at the system's.
void SetClientSize(HWND window, int width, int height);

// Centres the window on the primary screen: the whole display (not the work area), outer size,
// halves truncated toward zero, so a window one pixel wider than the screen sits at 0, not -1.
void CentreOnScreen(HWND window);

// A function of user32 that Vista does not have (the density calls of Windows 10), or null: looked
// up, not imported, so that the program still starts there.
void* User32Function(const char* name);

// Registers one of our window classes (forms, images): its procedure is TWindowObject::WindowProc,
// its cursor the arrow, its icons the ones given. Returns the class's atom.
ATOM RegisterWindowClass(const wchar_t* name, HICON icon = nullptr, HICON smallIcon = nullptr);

// A form or a control: a named window that the object owns.
//
// The windows of our own classes (RegisterWindowClass) find their object one way: CreateWindowExW
// gets the object as its creation parameter, always as a TWindowObject* (the pointer WindowProc
// reads back, whatever the layout of the derived class), WindowProc keeps it with the window at
// WM_NCCREATE, the first message that carries it, and hands that and every later message to the
// object's WindowMessage. So the object sees its window's whole life, its creation included
// (WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE); a window made while a constructor runs reaches the
// WindowMessage of that constructor's class. FromHandle reads it back. (The toolkit's dialogs are
// of the system's dialog class: theirs comes the same way, as the init parameter of the dialog's
// creation, DialogWindow.h.)
class TWindowObject {
public:
    virtual ~TWindowObject() = default;
    TWindowObject(const TWindowObject&) = delete;
    TWindowObject& operator=(const TWindowObject&) = delete;

    // The object name from the form description ("Form1", "Button1").
    const std::string& Name() const { return name_; }
    // The window; null only for a form that waits for its first showing (Form.h).
    HWND Handle() const { return handle_; }

    // Outer position and size in pixels: a form's on the screen, frame and title bar included; a
    // control's within its form's client area.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The window procedure of our window classes. An exception that leaves WindowMessage is
    // handled as the application handles one that leaves an event handler: nothing may cross the
    // system's frames above a window procedure.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The object of a window of our classes; null for any other window, before WM_NCCREATE and
    // after ForgetWindow.
    static TWindowObject* FromHandle(HWND window);

protected:
    explicit TWindowObject(std::string name = {}) : name_(std::move(name)) {}
    // The window whose client area holds the position; null for the screen.
    virtual HWND Origin() const { return nullptr; }

    // A message of the object's window; the default is the system's handling.
    virtual LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Before the window goes: its messages from here on get the system's handling only.
    void ForgetWindow();

    std::string name_;
    HWND handle_ = nullptr;
};

}  // namespace setup
