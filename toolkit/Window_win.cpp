#include "toolkit/Window.h"

#include "base/TextCodec.h"
#include "toolkit/Application.h"

namespace setup {

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One character more for the terminator; the text is then cut to the count really copied, 0 on
    // failure.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

std::string WindowTextUtf8(HWND window) { return WideToUtf8(WindowText(window)); }

void SetWindowTextUtf8(HWND window, const std::string& textUtf8) {
    SetWindowTextW(window, Utf8ToWide(textUtf8).c_str());
}

RECT WindowBounds(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    // The RECT is mapped as two points, its corners, from screen to client coordinates.
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE FrameAround(DWORD style, DWORD exStyle) {
    // Around an empty client area the rectangle grows outward to just the frame; no menu bar is
    // counted.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void SetClientSize(HWND window, int width, int height) {
    const RECT outer = WindowBounds(window);
    RECT client{};
    GetClientRect(window, &client);
    SetWindowPos(window, nullptr, 0, 0, width + outer.right - outer.left - client.right,
                 height + outer.bottom - outer.top - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen(HWND window) {
    const RECT r = WindowBounds(window);
    const int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void* User32Function(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
}

ATOM RegisterWindowClass(const wchar_t* name, HICON icon, HICON smallIcon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TWindowObject::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

LRESULT CALLBACK TWindowObject::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TWindowObject*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        if (created) created->handle_ = window;
    }
    // Null before WM_NCCREATE (WM_GETMINMAXINFO comes first) and after ForgetWindow.
    TWindowObject* object = FromHandle(window);
    if (!object) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return object->WindowMessage(message, wParam, lParam);
    } catch (...) {
        Application().HandleException();
        return 0;
    }
}

TWindowObject* TWindowObject::FromHandle(HWND window) {
    // Only a window whose class has our procedure keeps an object in its user data: any other
    // window's user data is its own.
    if (!window || reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC)) != WindowProc) return nullptr;
    return reinterpret_cast<TWindowObject*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT TWindowObject::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void TWindowObject::ForgetWindow() {
    if (handle_) SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
}

int TWindowObject::Left() const { return WindowBounds(Handle(), Origin()).left; }
int TWindowObject::Top() const { return WindowBounds(Handle(), Origin()).top; }

int TWindowObject::Width() const {
    const RECT r = WindowBounds(Handle());
    return r.right - r.left;
}

int TWindowObject::Height() const {
    const RECT r = WindowBounds(Handle());
    return r.bottom - r.top;
}

}  // namespace setup
