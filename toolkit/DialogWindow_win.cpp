#include "toolkit/DialogWindow.h"

#include <cstdint>

#include "base/Exception.h"
#include "base/ScopedWin.h"
#include "base/SystemError.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"
#include "toolkit/Graphics.h"
#include "toolkit/ModalLoop.h"
#include "toolkit/Scaling.h"
#include "toolkit/Window.h"

namespace setup::dialogs {
namespace {

// An empty dialog template: no menu, the system's dialog class, no title, no controls. The
// caption is set once the window exists, the controls are made in pixels by the dialog itself.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0, title = 0;
};

}  // namespace

int Scaled(int designed) { return ScaleLength(designed, Screen().PixelsPerInch()); }

HFONT DialogFont() {
    // The forms' default font, its height designed at 96 dpi like theirs.
    static const HFONT font = [] {
        TFont face;
        face.Height = Scaled(face.Height);
        return CreateFontFrom(face);
    }();
    return font;
}

SIZE MeasureText(const std::wstring& text, int maxWidth) {
    const ScopedWindowDC screen(nullptr);
    const ScopedSelect font(screen.Get(), DialogFont());
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

DialogWindow::~DialogWindow() {
    if (handle_) DestroyWindow(handle_);
}

void DialogWindow::Execute(const std::wstring& caption) {
    EmptyTemplate form{};
    form.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    ended_ = false;
    failure_ = nullptr;

    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &form.header, GetActiveWindow(), Proc,
                                             reinterpret_cast<LPARAM>(this));
    if (!window) {
        if (failure_) std::rethrow_exception(failure_);
        throw Exception(SystemErrorText(GetLastError()));
    }
    handle_ = window;
    SetWindowTextW(window, caption.c_str());

    CentreOnScreen(window);  // as the forms centre themselves

    // Still hidden: the loop remembers the window that was active before it shows this one, and
    // gives the activation back to it at the end.
    if (!failure_) RunModalLoop(window, [this] { return ended_ || failure_ != nullptr; });
    handle_ = nullptr;
    DestroyWindow(window);
    if (failure_) std::rethrow_exception(failure_);
}

bool DialogWindow::Message(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

HWND DialogWindow::AddControl(const DialogControl& c) {
    HWND control = CreateWindowExW(
        c.exStyle, c.className, c.text.c_str(), WS_CHILD | WS_VISIBLE | c.style, c.left, c.top, c.width, c.height,
        handle_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), GetModuleHandleW(nullptr), nullptr);
    if (!control) throw Exception(SystemErrorText(GetLastError()));
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    return control;
}

void DialogWindow::SetClientSize(int width, int height) { setup::SetClientSize(handle_, width, height); }

INT_PTR CALLBACK DialogWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogWindow* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogWindow*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->handle_ = window;
    } else {
        self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!self) return FALSE;

    // No exception may cross the system's code that called us: it is kept and raised again by
    // Execute() once the window is gone.
    try {
        switch (message) {
        case WM_INITDIALOG:
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
            self->initialFocus_ = self->Create();
            return FALSE;  // the focus is set once the window is shown
        case WM_SHOWWINDOW:
            // Focus only once on screen: focusing a hidden dialog would make it the active window
            // before the modal loop has noted the one to go back to. Through the dialog manager,
            // so that a focused push button also becomes the default one.
            if (wParam && self->initialFocus_) {
                PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(self->initialFocus_), TRUE);
                self->initialFocus_ = nullptr;
            }
            return FALSE;
        case WM_COMMAND:
            self->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        default: {
            INT_PTR result = FALSE;
            return self->Message(message, wParam, lParam, result) ? result : FALSE;
        }
        }
    } catch (...) {
        if (!self->failure_) self->failure_ = std::current_exception();
        self->ended_ = true;
    }
    return FALSE;
}

}  // namespace setup::dialogs
