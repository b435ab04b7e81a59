// Owners of Win32 handles and GDI objects: each releases what it holds on every way out of its
// scope, so that no early return or exception leaks a find handle, a device
// context or a brush. Windows-only; the portable code never sees a handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

namespace setup {

// Owns one handle of type Handle, closed by Close unless it equals Invalid.
template <typename Handle, auto Close, auto Invalid>
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle Get() const { return handle_; }
    bool Valid() const { return handle_ != Handle(Invalid); }
    explicit operator bool() const { return Valid(); }
    Handle Release() { return std::exchange(handle_, Handle(Invalid)); }
    void Reset(Handle handle = Handle(Invalid)) {
        if (Valid()) Close(handle_);
        handle_ = handle;
    }
    // For functions that return a handle through a pointer.
    Handle* Out() {
        Reset();
        return &handle_;
    }

private:
    Handle handle_ = Handle(Invalid);
};

namespace scoped_detail {
inline void CloseFile(HANDLE h) { ::CloseHandle(h); }
inline void CloseFind(HANDLE h) { ::FindClose(h); }
inline void DeleteGdiObject(HGDIOBJ o) { ::DeleteObject(o); }
inline void DeleteMemoryDC(HDC dc) { ::DeleteDC(dc); }
inline void DestroyIconHandle(HICON icon) { ::DestroyIcon(icon); }
inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }
inline constexpr std::intptr_t kInvalidHandle = -1;
}  // namespace scoped_detail

// A kernel object from CreateFile and the like (INVALID_HANDLE_VALUE when there is none).
using ScopedFile = ScopedHandle<HANDLE, scoped_detail::CloseFile, scoped_detail::kInvalidHandle>;
// A kernel object from OpenProcess, CreateMutex and the like, which give NULL when there is none.
using ScopedObject = ScopedHandle<HANDLE, scoped_detail::CloseFile, nullptr>;
// An open registry key (HKEY_LOCAL_MACHINE and the other predefined keys need no owner).
using ScopedRegKey = ScopedHandle<HKEY, scoped_detail::CloseRegistryKey, nullptr>;
// A FindFirstFile enumeration.
using ScopedFindHandle = ScopedHandle<HANDLE, scoped_detail::CloseFind, scoped_detail::kInvalidHandle>;
// An icon loaded without LR_SHARED.
using ScopedIcon = ScopedHandle<HICON, scoped_detail::DestroyIconHandle, nullptr>;
// A DC of CreateCompatibleDC.
using ScopedMemoryDC = ScopedHandle<HDC, scoped_detail::DeleteMemoryDC, nullptr>;
// A pen, brush, font or bitmap this program created.
template <typename Object>
using ScopedGdiObject = ScopedHandle<Object, scoped_detail::DeleteGdiObject, nullptr>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedBitmap = ScopedGdiObject<HBITMAP>;

// The DC of a window (or of the screen, for no window) from GetDC, released with ReleaseDC.
class ScopedWindowDC {
public:
    explicit ScopedWindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~ScopedWindowDC() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    ScopedWindowDC(const ScopedWindowDC&) = delete;
    ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects a GDI object into a DC for the scope and puts the one it replaced back at the end.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
    ~ScopedSelect() {
        if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace setup
