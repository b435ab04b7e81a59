// The pixels of a toolkit bitmap (TBitmap: a 24-bit DIB section made top-down, row y at
// y * stride), read from its own bits, for tests that check what was drawn. Windows-only.
#pragma once

#include <windows.h>

#include <cstddef>

#include "toolkit/Graphics.h"

namespace setup::test {

class BitmapPixels {
public:
    explicit BitmapPixels(const TBitmap& bitmap) {
        DIBSECTION dib{};
        if (GetObjectW(GetCurrentObject(bitmap.DC(), OBJ_BITMAP), sizeof dib, &dib) != sizeof dib) return;
        bits_ = static_cast<const unsigned char*>(dib.dsBm.bmBits);
        width_ = dib.dsBm.bmWidth;
        height_ = dib.dsBm.bmHeight;
        stride_ = dib.dsBm.bmWidthBytes;
    }

    // 0x00BBGGRR, or -1 outside the bitmap.
    TColor operator()(int x, int y) const {
        if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
        GdiFlush();  // whatever GDI still has to draw lands first
        const unsigned char* p =
            bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(x) * 3;
        return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));  // stored as blue, green, red
    }

private:
    const unsigned char* bits_ = nullptr;
    int width_ = 0, height_ = 0, stride_ = 0;
};

}  // namespace setup::test
