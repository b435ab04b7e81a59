// Colours and fonts as a form description and the canvas name them. Portable: the form reader
// (FormSpec.h) fills them natively; Graphics.h turns them into GDI objects.
//
// TColor is 0x00BBGGRR; values with the top byte 0xFF name a system colour (the low byte is the
// COLOR_ index), as clBtnFace does.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);  // COLOR_BTNFACE
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);  // COLOR_WINDOWTEXT

// GDI's character sets (wingdi.h's values; Graphics_win.cpp checks them).
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;
inline constexpr int kShiftJisCharset = 128;

// Font styles, combined with |.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// As made, the default font of every form, and the font of the toolkit's own dialogs.
struct TFont {
    std::string Name = "ＭＳ Ｐゴシック";  // UTF-8
    int Charset = kShiftJisCharset;
    int Height = -12;  // negative: character height; positive: cell height, in pixels
    TColor Color = clWindowText;
    unsigned Style = 0;  // TFontStyle bits
};

}  // namespace setup
