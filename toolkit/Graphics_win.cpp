/*
 * Draws on an in-memory 24-bit bitmap in two ways: rectangles are written straight into the pixel
 * memory, while text goes through GDI on a device context that has the same bitmap selected.
 * Because both routes share those pixels, GDI's pending output is flushed before a direct write.
 * Either kind of drawing ends by notifying the bitmap's owner through the change callback, though
 * a fill with a clear brush returns before that.
 */
#include "toolkit/Graphics.h"

#include <algorithm>
#include <cstring>

#include "base/TextCodec.h"

namespace setup {

// The charset is cast straight to GDI's type when a font is created, so the values must be
// identical.
static_assert(kAnsiCharset == ANSI_CHARSET && kDefaultCharset == DEFAULT_CHARSET &&
              kShiftJisCharset == SHIFTJIS_CHARSET);
static_assert(clBtnFace == static_cast<TColor>(0xFF000000u | COLOR_BTNFACE) &&
              clWindowText == static_cast<TColor>(0xFF000000u | COLOR_WINDOWTEXT));

namespace {

// Bytes in one pixel row, rounded up to a multiple of four as a DIB requires: a width of 5 needs
// 15 bytes and takes 16.
int Stride(int width) { return (width * 3 + 3) & ~3; }

}  // namespace

COLORREF ColorToRGB(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    // A top byte of 0xFF marks a system colour, whose index is the low byte; for other values the
    // top byte is dropped.
    if ((value & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(value & 0xFFu));
    return value & 0x00FFFFFFu;
}

HFONT CreateFontFrom(const TFont& font) {
    return CreateFontW(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                       (font.Style & fsItalic) ? TRUE : FALSE, (font.Style & fsUnderline) ? TRUE : FALSE,
                       (font.Style & fsStrikeOut) ? TRUE : FALSE, static_cast<DWORD>(font.Charset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Utf8ToWide(font.Name).c_str());
}

// A negative size counts as zero. With either side zero no pixel memory is made and bits_ stays
// null.
TBitmap::TBitmap(int width, int height)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), canvas_(*this) {
    dc_.Reset(CreateCompatibleDC(nullptr));
    if (width_ > 0 && height_ > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;  // top-down: row y starts at y * stride
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap_) throw std::bad_alloc();
        bits_ = static_cast<unsigned char*>(bits);
        std::memset(bits_, 0xFF, static_cast<std::size_t>(Stride(width_)) * static_cast<std::size_t>(height_));
        selected_.emplace(dc_.Get(), bitmap_.Get());
    }
}

TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
    if (OnChange) OnChange();
}

void TCanvas::FillRect(const TRect& rect) {
    if (Brush.Style == bsClear) return;
    // The bitmap's own pixels are filled here: a GDI brush made and dropped for every stroke made
    // the banner's 185 rows a visible part of the start-up under Wine. As GDI does, the rectangle
    // is taken with its corners in either order, without its right column and bottom row, and
    // clipped to the bitmap.
    const int left = std::clamp(std::min(rect.Left, rect.Right), 0, bitmap_.width_);
    // For example, Left 10 and Right -5 on a bitmap 8 wide give columns 0 to 7.
    const int right = std::clamp(std::max(rect.Left, rect.Right), 0, bitmap_.width_);
    const int top = std::clamp(std::min(rect.Top, rect.Bottom), 0, bitmap_.height_);
    const int bottom = std::clamp(std::max(rect.Top, rect.Bottom), 0, bitmap_.height_);
    // On an empty bitmap the clamped edges coincide, so the null bits_ is not touched.
    if (left < right && top < bottom) {
        const COLORREF color = ColorToRGB(Brush.Color);
        const unsigned char pixel[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};  // blue first
        GdiFlush();  // whatever GDI still has to draw lands first
        for (int y = top; y < bottom; ++y) {
            unsigned char* p = bitmap_.bits_ +
                               static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride(bitmap_.width_)) +
                               static_cast<std::size_t>(left) * 3;
            for (int x = left; x < right; ++x, p += 3) std::memcpy(p, pixel, 3);
        }
    }
    bitmap_.Changed();
}

HFONT TCanvas::FontHandle() {
    // Color is not compared, since TextOut sets it on the device context at each call. An empty
    // font_ also forces a new attempt.
    const bool same = font_ && Font.Name == fontMadeFrom_.Name && Font.Charset == fontMadeFrom_.Charset &&
                      Font.Height == fontMadeFrom_.Height && Font.Style == fontMadeFrom_.Style;
    if (!same) {
        font_.Reset(CreateFontFrom(Font));
        fontMadeFrom_ = Font;
    }
    return font_.Get();
}

void TCanvas::TextOut(int x, int y, const std::string& textUtf8) {
    const std::wstring text = Utf8ToWide(textUtf8);
    HDC dc = bitmap_.dc_.Get();
    {
        // The inner block puts the previous font back before Changed runs, so a handler that draws
        // in another font can replace font_ while it is not selected.
        const ScopedSelect selected(dc, FontHandle());
        SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        SetTextColor(dc, ColorToRGB(Font.Color));
        if (Brush.Style == bsClear) {
            SetBkMode(dc, TRANSPARENT);
        } else {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, ColorToRGB(Brush.Color));
        }
        ::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    bitmap_.Changed();
}

}  // namespace setup
