#include "toolkit/Scaling.h"

#include <cstdint>

namespace setup {

int ScaleLength(int value, int toDpi, int fromDpi) {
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
