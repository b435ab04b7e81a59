// The designed lengths of the two windows, as their form descriptions give them at 96 dpi, for the
// tests that lay them out at other densities: started there (DpiLayoutTest_win.cpp) and moved
// there (DpiChangeTest_win.cpp). Windows-only.
#pragma once

#include <windows.h>

#include <string>

#include "app/Unit1.h"
#include "app/Unit3.h"

namespace setup {

// The main window's outer size (its client area is what scales) and the dialog's client area.
inline constexpr SIZE kMainWindowSize{534, 296};
inline constexpr SIZE kDialogClientSize{418, 169};

struct ControlRect {
    const char* form;
    const char* name;
    int left, top, width, height;  // at 96 dpi; width 0: an auto-sized label, not compared
};

inline constexpr ControlRect kControls[] = {
    {"Form1", "Image1", 8, 8, 512, 185},    {"Form1", "Button1", 8, 200, 113, 33},
    {"Form1", "Button3", 432, 200, 83, 33}, {"Form1", "Button4", 296, 200, 113, 33},
    {"Form1", "Label1", 8, 248, 0, 0},      {"Form3", "Label1", 8, 16, 0, 0},
    {"Form3", "Label5", 16, 88, 0, 0},      {"Form3", "Label6", 8, 152, 0, 0},
    {"Form3", "Button1", 8, 112, 89, 33},   {"Form3", "Button2", 120, 112, 91, 33},
    {"Form3", "Button3", 328, 112, 81, 33},
};

inline TControl* Find(const std::string& form, const std::string& name) {
    const TForm* owner = form == "Form1" ? static_cast<TForm*>(Form1) : static_cast<TForm*>(Form3);
    for (const auto& control : owner->Controls())
        if (control->Name() == name) return control.get();
    return nullptr;
}

inline int FontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

}  // namespace setup
