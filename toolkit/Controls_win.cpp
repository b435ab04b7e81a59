#include "toolkit/Controls.h"

#include "base/ScopedWin.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/Window.h"

namespace setup {
namespace {

const wchar_t kImageClass[] = L"SetupImage";

// `object` is the control's own for a window of our class (WindowProc, Window.h), null for a
// system control.
HWND MakeChild(TForm& parent, const wchar_t* className, const std::wstring& text, DWORD style, const SIZE& size,
               const TControlArgs& args, TWindowObject* object = nullptr) {
    // Control ids start above IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc
    // when no button has the focus.
    const auto id = static_cast<UINT_PTR>(100 + parent.Controls().size());
    HWND window = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, args.bounds.left,
                                  args.bounds.top, size.cx, size.cy, parent.Handle(), reinterpret_cast<HMENU>(id),
                                  GetModuleHandleW(nullptr), object);
    if (!window) throw Exception("CreateWindowExW failed for a control");
    return window;
}

}  // namespace

// The form's window may have gone first and taken its children with it, hence the IsWindow test.
TControl::~TControl() {
    if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TControl::Attach(HWND handle) {
    handle_ = handle;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(parent_.FontHandle()), FALSE);
}

HWND TControl::Origin() const { return parent_.Handle(); }

// Reads the control's own style bit; IsWindowVisible would also report false while the form is
// hidden.
bool TControl::Visible() const { return (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void TControl::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

void TControl::Place(const forms::Bounds& b) {
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(parent_.FontHandle()), TRUE);
    SetWindowPos(handle_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// TButton

TButton::TButton(TForm& parent, const TControlArgs& args) : TControl(parent, args.name) {
    Attach(MakeChild(parent, L"BUTTON", Utf8ToWide(args.caption), WS_TABSTOP | BS_PUSHBUTTON,
                     {args.bounds.width, args.bounds.height}, args));
}

std::string TButton::Caption() const { return WindowTextUtf8(handle_); }

void TButton::SetCaption(const std::string& captionUtf8) { SetWindowTextUtf8(handle_, captionUtf8); }

bool TButton::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TButton::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

void TButton::Click() {
    if (OnClick) OnClick();
}

// TLabel

TLabel::TLabel(TForm& parent, const TControlArgs& args) : TControl(parent, args.name), autoSize_(args.autoSize) {
    const std::wstring text = Utf8ToWide(args.caption);
    // Made at the size of its text, not resized afterwards.
    const SIZE size = autoSize_ ? TextSize(text) : SIZE{args.bounds.width, args.bounds.height};
    // SS_NOPREFIX: a path with "&" in it shows as it is.
    Attach(MakeChild(parent, L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, size, args));
}

std::string TLabel::Caption() const { return WindowTextUtf8(handle_); }

void TLabel::SetCaption(const std::string& captionUtf8) {
    SetWindowTextUtf8(handle_, captionUtf8);
    AdjustSize();
}

SIZE TLabel::TextSize(std::wstring text) const {
    if (text.empty()) text = L" ";  // an empty label keeps the size of one space
    SIZE size{};
    // A memory DC measures as the window's would (the same font, the screen's density), without
    // asking the window system for the window's DC.
    const ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    const ScopedSelect font(dc.Get(), parent_.FontHandle());
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void TLabel::Place(const forms::Bounds& bounds) {
    TControl::Place(bounds);
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    const SIZE size = TextSize(WindowText(handle_));
    // With SWP_NOMOVE the two zeros are ignored: the top-left corner stays where it is.
    SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::Repaint() {
    InvalidateRect(handle_, nullptr, TRUE);
    UpdateWindow(handle_);
}

// TImage

TImage::TImage(TForm& parent, const TControlArgs& args) : TControl(parent, args.name) {
    static const ATOM registered = RegisterWindowClass(kImageClass);
    (void)registered;
    Attach(MakeChild(parent, kImageClass, L"", 0, {args.bounds.width, args.bounds.height}, args, this));
}

TImage::~TImage() {
    if (handle_ && IsWindow(handle_)) ForgetWindow();
}

TCanvas& TImage::Canvas() {
    if (!picture_) {
        // The bitmap takes the control's size at the first call and keeps it if the control is
        // resized later.
        picture_ = std::make_unique<TBitmap>(Width(), Height());
        picture_->OnChange = [this] {
            if (repaintPending_) return;
            repaintPending_ = true;
            InvalidateRect(handle_, nullptr, FALSE);
        };
        // Asks for the first paint by hand, so the new bitmap shows even if nothing is drawn on
        // it.
        picture_->OnChange();
    }
    return picture_->Canvas();
}

void TImage::Place(const forms::Bounds& bounds) {
    TControl::Place(bounds);
    picture_.reset();
}

void TImage::SetAccessibleName(const std::string& textUtf8) { SetWindowTextUtf8(handle_, textUtf8); }

LRESULT TImage::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers everything
    case WM_PAINT: {
        repaintPending_ = false;  // a change from here on asks for another paint
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        RECT client;
        GetClientRect(handle_, &client);
        if (picture_) {
            const TBitmap& bitmap = *picture_;
            BitBlt(dc, 0, 0, bitmap.Width(), bitmap.Height(), bitmap.DC(), 0, 0, SRCCOPY);
            // Beyond the picture (the control grew) the form shows through.
            ExcludeClipRect(dc, 0, 0, bitmap.Width(), bitmap.Height());
        }
        FillRect(dc, &client, parent_.BackgroundBrush());
        EndPaint(handle_, &ps);
        return 0;
    }
    default:
        return TWindowObject::WindowMessage(message, wParam, lParam);
    }
}

}  // namespace setup
