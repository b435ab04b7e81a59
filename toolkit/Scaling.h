// Layout scaling between screen densities.
//
// The windows are designed at 96 pixels per inch. On a screen of another density every designed
// length (position, size, font height, the banner's geometry) becomes
//
//     ScaleLength(v, screenDpi, designDpi) = v * screenDpi / designDpi, rounded to the nearest
//                                            integer, halves away from zero (as MulDiv rounds)
//
// and this is the only rounding rule used for layout. Equal densities give v back unchanged.
// Portable: no window code.
#pragma once

#include <cstdint>

namespace setup {

inline constexpr int kDesignPixelsPerInch = 96;

constexpr int ScaleLength(int value, int toDpi, int fromDpi = kDesignPixelsPerInch) {
    if (toDpi == fromDpi || fromDpi <= 0) return value;
    const std::int64_t product = static_cast<std::int64_t>(value) * toDpi;
    const std::int64_t half = fromDpi / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / fromDpi : -((-product + half) / fromDpi);
    // Beyond int (only a nonsensical length gets there) the result stops at the limit.
    if (rounded > INT32_MAX) return INT32_MAX;
    if (rounded < INT32_MIN) return INT32_MIN;
    return static_cast<int>(rounded);
}

}  // namespace setup
