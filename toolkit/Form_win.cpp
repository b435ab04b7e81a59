#include "toolkit/Form.h"

#include <cstdint>
#include <limits>
#include <span>

#include "base/Exception.h"
#include "base/ResourceBytes.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"
#include "toolkit/FormImage.h"
#include "toolkit/ModalLoop.h"
#include "toolkit/Scaling.h"
#include "toolkit/Window.h"

namespace setup {
namespace {

const wchar_t kFormClass[] = L"SetupForm";

ATOM FormClassAtom() {
    // The small icon is given, not left to the registration, which would make it by copying the
    // large icon through the resource before the first window. No form has an icon of its own.
    static const ATOM atom = RegisterWindowClass(kFormClass, Application().Icon(), Application().SmallIcon());
    return atom;
}

// Width and height of the frame and title bar around a client area, as at density `dpi`. Where the
// system cannot say (before Windows 10 1607), the frame of this screen scaled to `dpi`.
SIZE FrameAtDpi(DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(User32Function("AdjustWindowRectExForDpi"));
    RECT r{0, 0, 0, 0};
    if (adjustForDpi && adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return SIZE{r.right - r.left, r.bottom - r.top};
    const SIZE here = FrameAround(style, exStyle);
    const int screenDpi = Screen().PixelsPerInch();
    return SIZE{ScaleLength(here.cx, dpi, screenDpi), ScaleLength(here.cy, dpi, screenDpi)};
}

}  // namespace

TForm::TForm(std::string className) : className_(std::move(className)) {}

TForm::~TForm() {
    controls_.clear();
    if (handle_) {
        ForgetWindow();
        DestroyWindow(handle_);
    }
}

TForm* TForm::FromHandle(HWND window) {
    // Of our windows, the forms are the ones that are not children (the images are), which costs no
    // run-time type check.
    TWindowObject* object = TWindowObject::FromHandle(window);
    return object && !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) ? static_cast<TForm*>(object) : nullptr;
}

TButton* TForm::ButtonAt(std::size_t i) const {
    return description_->controls[i].kind == forms::ControlKind::Button ? static_cast<TButton*>(controls_[i].get())
                                                                        : nullptr;
}

void TForm::Bind(const char* controlName, forms::ControlKind kind, void* member) {
    const std::size_t i = bound_.MemberIndex(controlName);
    if (i == bound_.members.size())
        bound_.members.push_back({controlName, kind, member});
    else
        bound_.members[i] = {controlName, kind, member};
}

void TForm::On(const char* handlerName, TCallback<void()> handler) {
    const std::size_t i = bound_.HandlerIndex(handlerName);
    if (i == handlers_.size()) {
        bound_.handlers.emplace_back(handlerName);
        handlers_.push_back(handler);
    } else {
        handlers_[i] = handler;
    }
}

void TForm::Load(TFormWindow made) {
    const std::string resourceName = AsciiUpperCase(className_);  // resource names are stored in upper case
    const std::span<const std::uint8_t> image = ResourceBytes(resourceName);
    LoadFromImage(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), resourceName, made);
}

void TForm::LoadFromImage(std::string_view image, const std::string& sourceName, TFormWindow made) {
    if (description_) throw Exception(className_ + " is already loaded");
    // Decoded where it is kept: a FormSpec moved into place cost the program its move constructor.
    std::unique_ptr<forms::FormSpec> decoded(new forms::FormSpec(forms::DecodeFormImage(image, sourceName)));
    const forms::FormSpec& spec = *decoded;
    forms::CheckBindings(spec, className_, bound_, sourceName);
    if (made == TFormWindow::WhenShown && (!spec.onCreate.name.empty() || spec.visible))
        throw forms::EFormDescriptionError(
            sourceName, spec.line, {className_, " waits for its first showing: no OnCreate, no Visible = True"});
    TakeSettings(spec);
    description_ = std::move(decoded);
    if (made == TFormWindow::WhenShown) return;
    Build();
    Application().Guarded([&] {
        if (onCreate_) onCreate_();
    });
    if (description_->visible) Show();
}

void TForm::HandleNeeded() {
    if (description_ && !handle_) Build();
}

TCallback<void()> TForm::HandlerNamed(const std::string& name) const {
    const std::size_t i = bound_.HandlerIndex(name);  // the check saw that every named handler is registered
    return i < handlers_.size() ? handlers_[i] : TCallback<void()>();
}

void TForm::TakeSettings(const forms::FormSpec& spec) {
    name_ = spec.name;
    color_ = spec.color;
    borderStyle_ = spec.borderStyle;
    // Scaled forms are laid out for the screen's density: every designed length goes through
    // ScaleDesigned (Scaling.h). At the design density nothing changes.
    designDpi_ = spec.pixelsPerInch;
    pixelsPerInch_ = forms::LayoutDpi(spec, Screen().PixelsPerInch());
    font_ = spec.font;
    font_.Height = ScaleDesigned(font_.Height);
    onCreate_ = HandlerNamed(spec.onCreate.name);
    onShow_ = HandlerNamed(spec.onShow.name);
}

void TForm::Build() {
    MakeWindow();
    for (const forms::ControlSpec& control : description_->controls) MakeControl(control);

    // The dialog manager walks the controls in window order for Tab; put the buttons first, in
    // tab order (ties keep the order of creation).
    HWND after = HWND_TOP;
    for (TButton* button : TabOrderList()) {
        SetWindowPos(button->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = button->Handle();
    }
}

DWORD TForm::Style(DWORD& exStyle) const {
    exStyle = borderStyle_ == TFormBorderStyle::bsSizeable ? 0 : WS_EX_DLGMODALFRAME;
    return borderStyle_ == TFormBorderStyle::bsSizeable ? WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW
                                                        : WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
}

forms::Bounds TForm::FormBounds(SIZE here) const {
    DWORD exStyle;
    const DWORD style = Style(exStyle);
    const SIZE atDesign = FrameAtDpi(style, exStyle, designDpi_);
    return forms::PlaceForm(*description_, pixelsPerInch_, {here.cx, here.cy}, {atDesign.cx, atDesign.cy});
}

forms::Bounds TForm::ControlBounds(const forms::ControlSpec& control) const {
    return {ScaleDesigned(control.left), ScaleDesigned(control.top), ScaleDesigned(control.width),
            ScaleDesigned(control.height)};
}

void TForm::MakeWindow() {
    DWORD exStyle;
    const DWORD style = Style(exStyle);
    const forms::Bounds b = FormBounds(FrameAround(style, exStyle));

    fontHandle_.Reset(CreateFontFrom(font_));
    brush_.Reset(CreateSolidBrush(ColorToRGB(color_)));
    // WM_NCCREATE has set handle_ already; a creation that fails after it leaves null here.
    handle_ = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(FormClassAtom())),
                              Utf8ToWide(description_->caption).c_str(), style, b.left, b.top, b.width, b.height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), static_cast<TWindowObject*>(this));
    if (!handle_) throw Exception("CreateWindowExW failed for " + name_);
    // A bsDialog frame has no box for these; remove them from the system menu as well.
    if (borderStyle_ == TFormBorderStyle::bsDialog) {
        HMENU menu = GetSystemMenu(handle_, FALSE);
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(menu, command, MF_BYCOMMAND);
    }
}

void TForm::MakeControl(const forms::ControlSpec& spec) {
    // The check saw that it is bound, to a member of its kind.
    void* member = bound_.members[bound_.MemberIndex(spec.name)].target;
    const TControlArgs args{.name = spec.name,
                            .caption = spec.caption.value_or(""),
                            .bounds = ControlBounds(spec),
                            .autoSize = spec.autoSize.value_or(true)};
    switch (spec.kind) {
    case forms::ControlKind::Button: {
        auto button = std::make_unique<TButton>(*this, args);
        if (spec.enabled) button->SetEnabled(*spec.enabled);
        button->OnClick = HandlerNamed(spec.onClick.name);
        button->tabOrder_ = spec.tabOrder.value_or(std::numeric_limits<int>::max());
        *static_cast<TButton**>(member) = button.get();
        controls_.push_back(std::move(button));
        break;
    }
    case forms::ControlKind::Label: {
        auto label = std::make_unique<TLabel>(*this, args);
        *static_cast<TLabel**>(member) = label.get();
        controls_.push_back(std::move(label));
        break;
    }
    case forms::ControlKind::Image: {
        auto image = std::make_unique<TImage>(*this, args);
        *static_cast<TImage**>(member) = image.get();
        controls_.push_back(std::move(image));
        break;
    }
    }
    if (spec.visible && !*spec.visible) controls_.back()->SetVisible(false);
}

void TForm::ChangeDpi(int dpi, const RECT& suggested) {
    pixelsPerInch_ = forms::LayoutDpi(*description_, dpi);
    font_.Height = ScaleDesigned(description_->font.Height);
    const ScopedFont old(fontHandle_.Release());  // deleted once every control has the new one
    fontHandle_.Reset(CreateFontFrom(font_));
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i]->Place(ControlBounds(description_->controls[i]));
    // The client area as the form had it, made at this density; a maximised window keeps the
    // screen's rectangle.
    if (!(GetWindowLongPtrW(handle_, GWL_STYLE) & WS_MAXIMIZE)) {
        DWORD exStyle;
        const DWORD style = Style(exStyle);
        const SIZE here = FrameAtDpi(style, exStyle, pixelsPerInch_);
        const forms::Bounds b = FormBounds(here);
        SetClientSize(handle_, b.width - here.cx, b.height - here.cy);
    }
    DpiChanged();
}

std::vector<TButton*> TForm::TabOrderList() const {
    // A few buttons: an insertion sort keeps ties in the order of creation, at a fraction of the
    // code of std::stable_sort.
    std::vector<TButton*> buttons;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        TButton* button = ButtonAt(i);
        if (!button) continue;
        buttons.push_back(button);
        std::size_t at = buttons.size() - 1;
        for (; at > 0 && buttons[at - 1]->TabOrder() > button->TabOrder(); --at) buttons[at] = buttons[at - 1];
        buttons[at] = button;
    }
    return buttons;
}

void TForm::CentreOnScreen() { setup::CentreOnScreen(Handle()); }

int TForm::ClientWidth() const {
    RECT r{};
    GetClientRect(Handle(), &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r{};
    GetClientRect(Handle(), &r);
    return r.bottom;
}

std::string TForm::Caption() const { return WindowTextUtf8(Handle()); }

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

void TForm::Show() { ShowWith(SW_SHOWNORMAL); }

void TForm::ShowWith(int showCommand) {
    if (Visible()) {
        ShowWindow(handle_, showCommand);
        return;
    }
    HandleNeeded();  // the show handler uses the controls
    const unsigned closes = closeCount_;
    DoShowHandler();
    if (closeCount_ != closes) return;  // the show handler closed the form: it never appears
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

void TForm::DoShowHandler() {
    Application().Guarded([&] {
        if (onShow_) onShow_();
    });
}

void TForm::Hide() {
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
    ++closeCount_;
    if (modal_) {
        modalResult_ = setup::ModalResult::Cancel;
        return;
    }
    if (Application().MainForm() == this) Application().Terminate();
    Hide();
}

ModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw Exception(name_ + " is already shown and cannot be made modal");
    HandleNeeded();
    modal_ = true;
    modalResult_ = setup::ModalResult::None;
    try {
        {
            TaskWindowsDisabled disabled(Handle());
            ShowWith(SW_SHOWNORMAL);
            RunMessagesUntil([this] { return modalResult_ != setup::ModalResult::None; });
            // The application was terminated.
            if (modalResult_ == setup::ModalResult::None) modalResult_ = setup::ModalResult::Cancel;
        }
        // Hidden after the others are enabled and the previous window is active again, so that
        // the activation never leaves the program.
        Hide();
    } catch (...) {
        modal_ = false;
        Hide();
        throw;
    }
    modal_ = false;
    return modalResult_;
}

void TForm::FocusFirstControl() {
    for (TButton* button : TabOrderList()) {
        HWND h = button->Handle();
        if (IsWindowEnabled(h) && IsWindowVisible(h)) {
            SetFocus(h);
            return;
        }
    }
}

LRESULT TForm::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        // Per monitor, version 1 (Windows 10 1607): the title bar and frame follow the density only
        // when the window asks for it here. Version 2 scales them anyway; 8.1 cannot.
        using EnableScaling = BOOL(WINAPI*)(HWND);
        if (const auto enable = reinterpret_cast<EnableScaling>(User32Function("EnableNonClientDpiScaling")))
            enable(handle_);
        break;
    }
    case WM_DPICHANGED:
        // The new density comes in wParam; asked of the window (GetDpiForWindow), Wine gives the
        // system's, which it never changes.
        ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_COMMAND:
        // Buttons report clicks here; Enter reaches the focused button the same way through the
        // dialog manager. IDCANCEL from Esc has no control behind it and is ignored.
        if (HIWORD(wParam) == BN_CLICKED && lParam) {
            for (std::size_t i = 0; i < controls_.size(); ++i) {
                if (controls_[i]->Handle() != reinterpret_cast<HWND>(lParam)) continue;
                if (TButton* button = ButtonAt(i); button && button->Enabled()) button->Click();
                break;
            }
        }
        return 0;
    case DM_GETDEFID: {
        // Asked by the dialog manager on Enter: the focused button is the default one, so Enter
        // presses it. No button has the focus: no default, and Enter does nothing.
        HWND focus = GetFocus();
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (controls_[i]->Handle() == focus && ButtonAt(i)) return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(handle_, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        // The form itself never keeps the focus: give it to the control that had it, or the
        // first button in tab order.
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(handle_, lastFocus_) && IsWindowEnabled(lastFocus_) &&
            IsWindowVisible(lastFocus_))
            SetFocus(lastFocus_);
        else
            FocusFirstControl();
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(handle_, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush_.Get());
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, ColorToRGB(font_.Color));
        SetBkColor(dc, ColorToRGB(color_));
        return reinterpret_cast<LRESULT>(brush_.Get());
    }
    default:
        break;
    }
    return TWindowObject::WindowMessage(message, wParam, lParam);
}

}  // namespace setup
