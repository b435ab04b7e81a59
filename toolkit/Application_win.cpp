#include "toolkit/Application.h"

#include <exception>

#include "base/ScopedWin.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Form.h"

namespace setup {
namespace {

bool IsDialogClass(HWND window) { return GetClassLongPtrW(window, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG); }

// Tab, Enter, Esc and mnemonics of our forms and of dialog-class windows go through the dialog
// manager. Other messages are dispatched as they are.
bool DialogKeyboard(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd) return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (!root || (!TForm::FromHandle(root) && !IsDialogClass(root))) return false;
    return IsDialogMessageW(root, &msg) != FALSE;
}

// Takes one pending message and dispatches it inside the guard; false when none was pending.
bool ProcessMessage(TApplication& app, bool& terminated) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated = true;
        return true;
    }
    app.Guarded([&] {
        if (!DialogKeyboard(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    });
    return true;
}

}  // namespace

TApplication::TApplication() = default;

TApplication::~TApplication() {
    while (!forms_.empty()) forms_.pop_back();
}

std::wstring TitleFromModulePath(const std::wstring& modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? modulePath : modulePath.substr(slash + 1);
    const std::size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    // Everything after the first character in lower case; a surrogate pair is one character.
    const std::size_t first = (name.size() >= 2 && IS_HIGH_SURROGATE(name[0])) ? 2 : 1;
    if (name.size() > first) CharLowerBuffW(name.data() + first, static_cast<DWORD>(name.size() - first));
    return name;
}

std::wstring TApplication::Title() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return TitleFromModulePath(path);
}

HICON TApplication::Icon() const {
    static const HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    return icon;
}

HICON TApplication::SmallIcon() const {
    static const HICON icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), 0));
    return icon;
}

void TApplication::ShowException(const Exception& e) { ShowErrorBox(Title(), e.Message(), e.Details()); }

void TApplication::HandleException() {
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowErrorBox(Title(), e.what());
    } catch (...) {
        // The program raises nothing else, and nothing may cross the system's frames above a
        // window procedure.
        std::terminate();
    }
}

void TApplication::ProcessMessages() {
    while (ProcessMessage(*this, terminated_)) {
    }
}

void TApplication::HandleMessage() {
    if (!ProcessMessage(*this, terminated_)) WaitMessage();
}

void TApplication::Adopt(TForm* form) {
    forms_.emplace_back(form);
    if (!mainForm_) mainForm_ = form;
}

void TApplication::Run(int showCommand) {
    if (!mainForm_) return;
    int command = SW_SHOWNORMAL;
    if (showCommand == SW_SHOWMAXIMIZED || showCommand == SW_SHOWMINNOACTIVE) command = showCommand;
    Guarded([&] { mainForm_->ShowWith(command); });
    while (!terminated_) HandleMessage();
}

void TApplication::Terminate() { terminated_ = true; }

TApplication& Application() {
    static TApplication application;
    return application;
}

int TScreen::PixelsPerInch() const {
    static const int dpi = [] {
        const ScopedWindowDC screen(nullptr);
        const int value = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

}  // namespace setup
