// Layout scaling between screen densities.
//
// The windows are designed at 96 pixels per inch. On a screen of another density every designed
// length (position, size, font height, the banner's geometry) becomes
//
//     ScaleLength(v, screenDpi, designDpi) = v * screenDpi / designDpi, rounded to the nearest
//                                            integer, halves away from zero (as MulDiv rounds)
//
// and this is the only rounding rule used for layout. Equal densities give v back unchanged.
//
// What a window is made with (TControlArgs, dialogs::DialogControl) is in pixels: a designed
// length is scaled once, where those arguments are made from it (a form's controls from its
// description, a dialog's from its designed constants or table), never by the code that makes the
// window. A window moved to a screen of another density is laid out again by that same code, from
// the designed lengths at the new density, never from its present pixels: 96 -> 144 -> 96 gives
// back the pixels of 96.
// Portable: no window code.
#pragma once

namespace setup {

inline constexpr int kDesignPixelsPerInch = 96;

// Out of line: on i686 the 64-bit arithmetic inlined at every use cost more than the call.
int ScaleLength(int value, int toDpi, int fromDpi = kDesignPixelsPerInch);

}  // namespace setup
