// The GDI side of colours and fonts (FontAndColor.h), the off-screen bitmap and its canvas.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "base/ScopedWin.h"
#include "toolkit/Callback.h"
#include "toolkit/FontAndColor.h"

namespace setup {

// The RGB value of a colour, system colours resolved with GetSysColor.
COLORREF ColorToRGB(TColor color);

// A GDI font made from a TFont; the caller deletes it.
HFONT CreateFontFrom(const TFont& font);

enum class TBrushStyle { bsSolid, bsClear };
inline constexpr TBrushStyle bsSolid = TBrushStyle::bsSolid;
inline constexpr TBrushStyle bsClear = TBrushStyle::bsClear;

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

class TBitmap;

// Drawing on a bitmap. Brush and Font are read at each drawing call.
class TCanvas {
public:
    TBrush Brush;
    TFont Font;

    // Fills the rectangle with the brush; right and bottom are exclusive. A clear brush fills
    // nothing.
    void FillRect(const TRect& rect);
    // Draws UTF-8 text with its top-left corner at (x, y) in Font. A clear brush leaves the
    // background as it is; a solid one fills the text's cell with the brush colour.
    void TextOut(int x, int y, const std::string& textUtf8);

private:
    friend class TBitmap;
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    HFONT FontHandle();

    TBitmap& bitmap_;
    // The GDI font of the last text drawn, and the Font it was made from: lines of one font make
    // it once.
    ScopedFont font_;
    TFont fontMadeFrom_;
};

// A 24-bit device-independent bitmap with a memory device context, white when made.
class TBitmap {
public:
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    TCanvas& Canvas() { return canvas_; }
    HDC DC() const { return dc_.Get(); }
    // Called after every drawing call (the image control repaints itself).
    TCallback<void()> OnChange;

private:
    friend class TCanvas;
    void Changed();

    int width_;
    int height_;
    // Released in reverse: the bitmap leaves the DC, is deleted, then the DC.
    ScopedMemoryDC dc_;
    ScopedBitmap bitmap_;
    std::optional<ScopedSelect> selected_;
    unsigned char* bits_ = nullptr;
    TCanvas canvas_;
};

}  // namespace setup
