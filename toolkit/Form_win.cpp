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
// system cannot say (before Windows 10 1607), the frame of this screen scaled back to `dpi`.
SIZE FrameAtDpi(DWORD style, DWORD exStyle, int dpi, int screenDpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT r{0, 0, 0, 0};
    if (adjustForDpi && adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return SIZE{r.right - r.left, r.bottom - r.top};
    const SIZE here = FrameAround(style, exStyle);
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

TForm* TForm::FromHandle(HWND window) { return dynamic_cast<TForm*>(TWindowObject::FromHandle(window)); }

void TForm::Bind(const char* controlName, forms::ControlKind kind, void* member) {
    const std::size_t i = bound_.MemberIndex(controlName);
    if (i == bound_.members.size())
        bound_.members.push_back({controlName, kind, member});
    else
        bound_.members[i] = {controlName, kind, member};
}

void TForm::On(const char* handlerName, std::function<void()> handler) {
    const std::size_t i = bound_.HandlerIndex(handlerName);
    if (i == handlers_.size()) {
        bound_.handlers.emplace_back(handlerName);
        handlers_.push_back(std::move(handler));
    } else {
        handlers_[i] = std::move(handler);
    }
}

void TForm::Load(TFormWindow made) {
    const std::string resourceName = AsciiUpperCase(className_);  // resource names are stored in upper case
    const std::span<const std::uint8_t> image = ResourceBytes(resourceName);
    LoadFromImage(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), resourceName, made);
}

void TForm::LoadFromImage(std::string_view image, const std::string& sourceName, TFormWindow made) {
    if (handle_ || unbuilt_) throw Exception(className_ + " is already loaded");
    forms::FormSpec spec = forms::DecodeFormImage(image, sourceName);
    forms::CheckBindings(spec, className_, bound_, sourceName);
    if (made == TFormWindow::WhenShown && (!spec.onCreate.name.empty() || spec.visible))
        throw forms::EFormDescriptionError(
            sourceName, spec.line, {className_, " waits for its first showing: no OnCreate, no Visible = True"});
    TakeSettings(spec);
    const bool visible = spec.visible;
    if (made == TFormWindow::WhenShown) {
        unbuilt_ = std::make_unique<forms::FormSpec>(std::move(spec));
        return;
    }
    Build(spec);
    Application().Guarded([&] {
        if (onCreate_) onCreate_();
    });
    if (visible) Show();
}

void TForm::HandleNeeded() {
    if (!unbuilt_) return;
    const std::unique_ptr<forms::FormSpec> spec = std::move(unbuilt_);
    Build(*spec);
}

const std::function<void()>& TForm::HandlerNamed(const std::string& name) const {
    static const std::function<void()> none;
    const std::size_t i = bound_.HandlerIndex(name);  // the check saw that every named handler is registered
    return i < handlers_.size() ? handlers_[i] : none;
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

void TForm::Build(const forms::FormSpec& spec) {
    MakeWindow(spec);
    for (const forms::ControlSpec& control : spec.controls) MakeControl(control);

    // The dialog manager walks the controls in window order for Tab; put the buttons first, in
    // tab order (ties keep the order of creation).
    HWND after = HWND_TOP;
    for (TButton* button : TabOrderList()) {
        SetWindowPos(button->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = button->Handle();
    }
}

void TForm::MakeWindow(const forms::FormSpec& spec) {
    DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    if (borderStyle_ == TFormBorderStyle::bsSizeable) {
        style |= WS_OVERLAPPEDWINDOW;
    } else {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    const SIZE here = FrameAround(style, exStyle);
    const SIZE atDesign = FrameAtDpi(style, exStyle, designDpi_, pixelsPerInch_);
    const forms::Bounds b = forms::PlaceForm(spec, pixelsPerInch_, {here.cx, here.cy}, {atDesign.cx, atDesign.cy});

    fontHandle_.Reset(CreateFontFrom(font_));
    brush_.Reset(CreateSolidBrush(ColorToRGB(color_)));
    // WM_NCCREATE has set handle_ already; a creation that fails after it leaves null here.
    handle_ = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(FormClassAtom())),
                              Utf8ToWide(spec.caption).c_str(), style, b.left, b.top, b.width, b.height, nullptr,
                              nullptr, GetModuleHandleW(nullptr), static_cast<TWindowObject*>(this));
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
                            .left = ScaleDesigned(spec.left),
                            .top = ScaleDesigned(spec.top),
                            .width = ScaleDesigned(spec.width),
                            .height = ScaleDesigned(spec.height),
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

std::vector<TButton*> TForm::TabOrderList() const {
    // A few buttons: an insertion sort keeps ties in the order of creation, at a fraction of the
    // code of std::stable_sort.
    std::vector<TButton*> buttons;
    for (const auto& control : controls_) {
        auto* button = dynamic_cast<TButton*>(control.get());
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
    case WM_CLOSE:
        Close();
        return 0;
    case WM_COMMAND:
        // Buttons report clicks here; Enter reaches the focused button the same way through the
        // dialog manager. IDCANCEL from Esc has no control behind it and is ignored.
        if (HIWORD(wParam) == BN_CLICKED && lParam) {
            for (const auto& control : controls_) {
                if (control->Handle() != reinterpret_cast<HWND>(lParam)) continue;
                if (auto* button = dynamic_cast<TButton*>(control.get()); button && button->Enabled()) button->Click();
                break;
            }
        }
        return 0;
    case DM_GETDEFID: {
        // Asked by the dialog manager on Enter: the focused button is the default one, so Enter
        // presses it. No button has the focus: no default, and Enter does nothing.
        HWND focus = GetFocus();
        for (const auto& control : controls_)
            if (control->Handle() == focus && dynamic_cast<TButton*>(control.get()))
                return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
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
