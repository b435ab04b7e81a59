#include "toolkit/Form.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/Exception.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"
#include "toolkit/FormDescription.h"
#include "toolkit/ModalLoop.h"
#include "toolkit/Scaling.h"

namespace setup {
namespace {

const wchar_t kFormClass[] = L"SetupForm";

ATOM FormClassAtom() {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;  // each form installs TForm::WindowProc once it is made
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = Application().Icon();  // no form has an icon of its own
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc);
    }();
    return atom;
}

// Width and height of the frame and title bar around a client area, as at density `dpi`. Where the
// system cannot say (before Windows 10 1607), the frame of this screen scaled back to `dpi`.
SIZE FrameSize(DWORD style, DWORD exStyle, int dpi, int screenDpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT r{0, 0, 0, 0};
    if (adjustForDpi && adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return SIZE{r.right - r.left, r.bottom - r.top};
    r = RECT{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{ScaleLength(r.right - r.left, dpi, screenDpi), ScaleLength(r.bottom - r.top, dpi, screenDpi)};
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Reads typed values out of a description's properties; every mistake names the source and line.
class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const forms::Property& p, const std::string& what) const {
        throw forms::EFormDescriptionError(source_, p.line, what);
    }
    int Integer(const forms::Property& p) const {
        if (p.value.kind != forms::Value::Kind::Integer) Fail(p, p.name + " needs a number");
        return p.value.integer;
    }
    const std::string& String(const forms::Property& p) const {
        if (p.value.kind != forms::Value::Kind::String) Fail(p, p.name + " needs a string");
        return p.value.text;
    }
    const std::string& Identifier(const forms::Property& p) const {
        if (p.value.kind != forms::Value::Kind::Identifier) Fail(p, p.name + " needs a name");
        return p.value.text;
    }
    bool Boolean(const forms::Property& p) const {
        const std::string& v = Identifier(p);
        if (v == "True") return true;
        if (v == "False") return false;
        Fail(p, p.name + " needs True or False");
    }
    TColor Color(const forms::Property& p) const {
        if (p.value.kind == forms::Value::Kind::Integer) return p.value.integer;
        static const std::pair<const char*, TColor> names[] = {
            {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWhite", clWhite}, {"clBlack", clBlack},
            {"clBlue", clBlue},
        };
        const std::string& v = Identifier(p);
        for (const auto& [name, color] : names)
            if (v == name) return color;
        Fail(p, "unknown colour '" + v + "'");
    }
    int Charset(const forms::Property& p) const {
        if (p.value.kind == forms::Value::Kind::Integer) return p.value.integer;
        static const std::pair<const char*, int> names[] = {
            {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
            {"DEFAULT_CHARSET", DEFAULT_CHARSET},
            {"ANSI_CHARSET", ANSI_CHARSET},
        };
        const std::string& v = Identifier(p);
        for (const auto& [name, charset] : names)
            if (v == name) return charset;
        Fail(p, "unknown character set '" + v + "'");
    }
    unsigned FontStyle(const forms::Property& p) const {
        if (p.value.kind != forms::Value::Kind::Set) Fail(p, p.name + " needs a set");
        unsigned style = 0;
        for (const std::string& item : p.value.items) {
            if (item == "fsBold")
                style |= fsBold;
            else if (item == "fsItalic")
                style |= fsItalic;
            else if (item == "fsUnderline")
                style |= fsUnderline;
            else if (item == "fsStrikeOut")
                style |= fsStrikeOut;
            else
                Fail(p, "unknown font style '" + item + "'");
        }
        return style;
    }

private:
    const std::string& source_;
};

}  // namespace

TForm::TForm(std::string className) : className_(std::move(className)) {}

TForm::~TForm() {
    controls_.clear();
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

TForm* TForm::FromHandle(HWND window) {
    if (!window || GetClassLongPtrW(window, GCW_ATOM) != FormClassAtom()) return nullptr;
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TForm::Bind(const std::string& controlName, TButton*& member) {
    bindings_[controlName] = Binding{ControlKind::Button, &member};
}
void TForm::Bind(const std::string& controlName, TLabel*& member) {
    bindings_[controlName] = Binding{ControlKind::Label, &member};
}
void TForm::Bind(const std::string& controlName, TImage*& member) {
    bindings_[controlName] = Binding{ControlKind::Image, &member};
}

void TForm::On(const std::string& handlerName, std::function<void()> handler) {
    handlers_[handlerName] = std::move(handler);
}

void TForm::Load() {
    const std::string resourceName = Upper(className_);
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceA(module, resourceName.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) throw EResNotFound(resourceName);
    LoadFromText(std::string(static_cast<const char*>(data), SizeofResource(module, resource)), resourceName);
}

void TForm::LoadFromText(const std::string& descriptionUtf8, const std::string& sourceName) {
    if (handle_) throw Exception(className_ + " is already loaded");
    const forms::ObjectDesc description = forms::ParseFormDescription(descriptionUtf8, sourceName);
    const bool visible = Build(description, sourceName);
    Application().Guarded([&] {
        if (onCreate_) onCreate_();
    });
    if (visible) Show();
}

bool TForm::Build(const forms::ObjectDesc& description, const std::string& sourceName) {
    Reader read(sourceName);
    auto handler = [&](const forms::Property& p) {
        const std::string& name = read.Identifier(p);
        auto found = handlers_.find(name);
        if (found == handlers_.end()) read.Fail(p, "no handler '" + name + "' registered for " + p.name);
        return found->second;
    };
    auto fail = [&](int line, const std::string& what) -> void {
        throw forms::EFormDescriptionError(sourceName, line, what);
    };

    if (description.className != className_)
        fail(description.line, "the description is of class " + description.className + ", not " + className_);
    name_ = description.name;

    std::optional<int> left, top, width, height, clientWidth, clientHeight;
    std::string caption;
    bool visible = false;
    bool scaled = true;
    int designDpi = kDesignPixelsPerInch;
    for (const forms::Property& p : description.properties) {
        const std::string& n = p.name;
        if (n == "Left")
            left = read.Integer(p);
        else if (n == "Top")
            top = read.Integer(p);
        else if (n == "Width")
            width = read.Integer(p);
        else if (n == "Height")
            height = read.Integer(p);
        else if (n == "ClientWidth")
            clientWidth = read.Integer(p);
        else if (n == "ClientHeight")
            clientHeight = read.Integer(p);
        else if (n == "Caption")
            caption = read.String(p);
        else if (n == "Color")
            color_ = read.Color(p);
        else if (n == "BorderStyle") {
            const std::string& v = read.Identifier(p);
            if (v == "bsSizeable")
                borderStyle_ = TFormBorderStyle::bsSizeable;
            else if (v == "bsDialog")
                borderStyle_ = TFormBorderStyle::bsDialog;
            else
                read.Fail(p, "unsupported BorderStyle '" + v + "'");
        } else if (n == "Position") {
            if (read.Identifier(p) != "poDesigned") read.Fail(p, "only Position = poDesigned is supported");
        } else if (n == "Font.Charset")
            font_.Charset = read.Charset(p);
        else if (n == "Font.Color")
            font_.Color = read.Color(p);
        else if (n == "Font.Height")
            font_.Height = read.Integer(p);
        else if (n == "Font.Name")
            font_.Name = read.String(p);
        else if (n == "Font.Style")
            font_.Style = read.FontStyle(p);
        else if (n == "Scaled")
            scaled = read.Boolean(p);
        else if (n == "PixelsPerInch") {
            designDpi = read.Integer(p);
            if (designDpi < 24 || designDpi > 960) read.Fail(p, "PixelsPerInch out of range");
        } else if (n == "OldCreateOrder")
            read.Boolean(p);
        else if (n == "TextHeight")
            read.Integer(p);
        else if (n == "Visible")
            visible = read.Boolean(p);
        else if (n == "OnCreate")
            onCreate_ = handler(p);
        else if (n == "OnShow")
            onShow_ = handler(p);
        else
            read.Fail(p, "unknown property " + n + " of " + description.name);
    }
    if ((width || height) && (clientWidth || clientHeight))
        fail(description.line, description.name + " has both Width/Height and ClientWidth/ClientHeight");

    DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    if (borderStyle_ == TFormBorderStyle::bsSizeable) {
        style |= WS_OVERLAPPEDWINDOW;
    } else {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    // Scaled forms are laid out for the screen's density: every designed length goes through
    // ScaleDesigned (Scaling.h: v * dpi / design dpi, nearest, halves away from zero). At the
    // design density nothing changes.
    designDpi_ = designDpi;
    pixelsPerInch_ = scaled ? Screen().PixelsPerInch() : designDpi;
    font_.Height = ScaleDesigned(font_.Height);
    int outerWidth = width.value_or(320), outerHeight = height.value_or(240);
    if (clientWidth || clientHeight) {
        RECT r{0, 0, ScaleDesigned(clientWidth.value_or(0)), ScaleDesigned(clientHeight.value_or(0))};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        outerWidth = r.right - r.left;
        outerHeight = r.bottom - r.top;
    } else if (pixelsPerInch_ != designDpi_) {
        // An outer size holds the frame of the design density: the client area inside it is what
        // scales, and the frame of this screen goes around it.
        const SIZE frameThen = FrameSize(style, exStyle, designDpi_, pixelsPerInch_);
        RECT r{0, 0, ScaleDesigned(outerWidth - frameThen.cx), ScaleDesigned(outerHeight - frameThen.cy)};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        outerWidth = r.right - r.left;
        outerHeight = r.bottom - r.top;
    }

    fontHandle_.Reset(CreateFontFrom(font_));
    brush_.Reset(CreateSolidBrush(ColorToRGB(color_)));
    handle_ = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(FormClassAtom())),
                              Utf8ToWide(caption).c_str(), style, ScaleDesigned(left.value_or(0)),
                              ScaleDesigned(top.value_or(0)), outerWidth, outerHeight, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_) throw Exception("CreateWindowExW failed for " + name_);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm::WindowProc));
    // A bsDialog frame has no box for these; remove them from the system menu as well.
    if (borderStyle_ == TFormBorderStyle::bsDialog) {
        HMENU menu = GetSystemMenu(handle_, FALSE);
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(menu, command, MF_BYCOMMAND);
    }

    std::map<std::string, bool> made;
    for (const forms::ObjectDesc& child : description.children) {
        auto binding = bindings_.find(child.name);
        if (binding == bindings_.end()) fail(child.line, "no member bound to control " + child.name);
        if (!child.children.empty()) fail(child.children.front().line, child.name + " cannot hold controls");

        std::optional<int> cLeft, cTop, cWidth, cHeight, tabOrder;
        std::optional<std::string> cCaption;
        std::optional<bool> cVisible, autoSize, enabled;
        std::function<void()> onClick;
        const bool isButton = child.className == "TButton", isLabel = child.className == "TLabel",
                   isImage = child.className == "TImage";
        if (!isButton && !isLabel && !isImage) fail(child.line, "unknown control class " + child.className);
        const ControlKind kind = isButton ? ControlKind::Button : isLabel ? ControlKind::Label : ControlKind::Image;
        if (binding->second.kind != kind)
            fail(child.line, "control " + child.name + " is a " + child.className + ", its member is not");

        for (const forms::Property& p : child.properties) {
            const std::string& n = p.name;
            if (n == "Left")
                cLeft = read.Integer(p);
            else if (n == "Top")
                cTop = read.Integer(p);
            else if (n == "Width")
                cWidth = read.Integer(p);
            else if (n == "Height")
                cHeight = read.Integer(p);
            else if (n == "Visible")
                cVisible = read.Boolean(p);
            else if (n == "Caption" && !isImage)
                cCaption = read.String(p);
            else if (n == "TabOrder" && isButton)
                tabOrder = read.Integer(p);
            else if (n == "OnClick" && isButton)
                onClick = handler(p);
            else if (n == "Enabled" && isButton)
                enabled = read.Boolean(p);
            else if (n == "AutoSize" && isLabel)
                autoSize = read.Boolean(p);
            else
                read.Fail(p, "unknown property " + n + " of " + child.name);
        }
        const int l = ScaleDesigned(cLeft.value_or(0)), t = ScaleDesigned(cTop.value_or(0)),
                  w = ScaleDesigned(cWidth.value_or(0)), h = ScaleDesigned(cHeight.value_or(0));
        if (isButton) {
            auto button = std::make_unique<TButton>(*this, child.name, l, t, w, h);
            if (cCaption) button->SetCaption(*cCaption);
            if (enabled) button->SetEnabled(*enabled);
            button->OnClick = std::move(onClick);
            button->tabOrder_ = tabOrder.value_or(std::numeric_limits<int>::max());
            *static_cast<TButton**>(binding->second.member) = button.get();
            controls_.push_back(std::move(button));
        } else if (isLabel) {
            auto label = std::make_unique<TLabel>(*this, child.name, l, t, w, h);
            if (autoSize) label->SetAutoSize(*autoSize);
            if (cCaption) label->SetCaption(*cCaption);
            *static_cast<TLabel**>(binding->second.member) = label.get();
            controls_.push_back(std::move(label));
        } else {
            auto image = std::make_unique<TImage>(*this, child.name, l, t, w, h);
            *static_cast<TImage**>(binding->second.member) = image.get();
            controls_.push_back(std::move(image));
        }
        if (cVisible && !*cVisible) controls_.back()->SetVisible(false);
        made[child.name] = true;
    }
    for (const auto& [name, binding] : bindings_)
        if (!made.count(name))
            fail(description.line, "member " + name + " is bound but the description has no such control");

    // The dialog manager walks the controls in window order for Tab; put the buttons first, in
    // tab order (ties keep the order of creation).
    HWND after = HWND_TOP;
    for (TButton* button : TabOrderList()) {
        SetWindowPos(button->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = button->Handle();
    }
    return visible;
}

std::vector<TButton*> TForm::TabOrderList() const {
    std::vector<TButton*> buttons;
    for (const auto& control : controls_)
        if (auto* button = dynamic_cast<TButton*>(control.get())) buttons.push_back(button);
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const TButton* a, const TButton* b) { return a->TabOrder() < b->TabOrder(); });
    return buttons;
}

int TForm::Left() const {
    RECT r;
    GetWindowRect(handle_, &r);
    return r.left;
}

int TForm::Top() const {
    RECT r;
    GetWindowRect(handle_, &r);
    return r.top;
}

int TForm::Width() const {
    RECT r;
    GetWindowRect(handle_, &r);
    return r.right - r.left;
}

int TForm::Height() const {
    RECT r;
    GetWindowRect(handle_, &r);
    return r.bottom - r.top;
}

void TForm::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TForm::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }

void TForm::SetBounds(int left, int top, int width, int height) {
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.bottom;
}

void TForm::SetClientSize(int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)));
    SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TForm::Caption() const {
    const int length = GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(handle_, text.data(), length + 1))));
    return WideToUtf8(text);
}

void TForm::SetCaption(const std::string& captionUtf8) { SetWindowTextW(handle_, Utf8ToWide(captionUtf8).c_str()); }

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

void TForm::Show() { ShowWith(SW_SHOWNORMAL); }

void TForm::ShowWith(int showCommand) {
    if (Visible()) {
        ShowWindow(handle_, showCommand);
        return;
    }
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
        modalResult_ = mrCancel;
        return;
    }
    if (Application().MainForm() == this) Application().Terminate();
    Hide();
}

TModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw Exception(name_ + " is already shown and cannot be made modal");
    modal_ = true;
    modalResult_ = mrNone;
    try {
        {
            TaskWindowsDisabled disabled(handle_);
            ShowWith(SW_SHOWNORMAL);
            RunMessagesUntil([this] { return modalResult_ != mrNone; });
            if (modalResult_ == mrNone) modalResult_ = mrCancel;  // the application was terminated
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

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // The error guard: nothing may leave a window procedure, whose caller is the system.
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (...) {
        Application().HandleException();
        return 0;
    }
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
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
    return DefWindowProcW(handle_, message, wParam, lParam);
}

}  // namespace setup
