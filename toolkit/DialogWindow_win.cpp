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

// Above every command id of the dialogs (IDOK and its kin, the folder dialog's 101 to 103).
constexpr int kFirstQuietId = 0x1000;

// The forms' default font, its height designed at 96 dpi like theirs.
HFONT MakeFont(int dpi) {
    TFont face;
    face.Height = ScaleLength(face.Height, dpi);
    return CreateFontFrom(face);
}

}  // namespace

HFONT DialogFont() {
    static const HFONT font = MakeFont(Screen().PixelsPerInch());
    return font;
}

SIZE MeasureText(const std::wstring& text, int maxWidth, HFONT font) {
    const ScopedWindowDC screen(nullptr);
    const ScopedSelect selected(screen.Get(), font);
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
    dpi_ = Screen().PixelsPerInch();
    font_.Reset();
    placed_ = 0;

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

int DialogWindow::Scaled(int designed) const { return ScaleLength(designed, dpi_); }

HWND DialogWindow::AddControl(const DialogControl& c) {
    // A control that sends no command gets an id from its place in the order all the same, by
    // which a change of density finds it again.
    const int id = c.id != -1 ? c.id : kFirstQuietId + placed_;
    ++placed_;
    HWND control;
    if (remaking_) {
        control = GetDlgItem(handle_, id);
        SetWindowPos(control, nullptr, c.left, c.top, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        control = CreateWindowExW(
            c.exStyle, c.className, c.text.c_str(), WS_CHILD | WS_VISIBLE | c.style, c.left, c.top, c.width, c.height,
            handle_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), GetModuleHandleW(nullptr), nullptr);
        if (!control) throw Exception(SystemErrorText(GetLastError()));
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), TRUE);
    return control;
}

void DialogWindow::ChangeDpi(int dpi, const RECT& suggested) {
    dpi_ = dpi;
    const ScopedFont old(font_.Release());  // deleted once every control has the new one
    if (dpi != Screen().PixelsPerInch()) font_.Reset(MakeFont(dpi));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = 0;
    remaking_ = true;
    Create();
    remaking_ = false;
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
        case WM_INITDIALOG: {
            // Windows 10 1703 and later would also scale the dialog and its controls from their
            // present pixels at a change of density; they are laid out anew instead (ChangeDpi).
            using SetBehavior = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
            if (const auto set = reinterpret_cast<SetBehavior>(User32Function("SetDialogDpiChangeBehavior")))
                set(window, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
            self->initialFocus_ = self->Create();
            return FALSE;  // the focus is set once the window is shown
        }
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
        case WM_DPICHANGED:
            self->ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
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
