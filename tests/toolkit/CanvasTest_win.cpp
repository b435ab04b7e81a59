/*
 * Tests drawing on the canvas of an image control by reading back the pixels of its picture. A
 * test sets brush and font, draws, and then compares single pixels or the bounding box that
 * PixelsWhere finds for a colour. The form's Image1 is 64 by 40 pixels, and its picture starts
 * white, so whatever differs from white was drawn by the test. The last test reads the window
 * itself to see that the picture reaches the screen.
 */
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "tests/support/BitmapPixels.h"
#include "toolkit/Graphics.h"

namespace setup::test {
namespace {

constexpr TColor kBlue = 0xFF0000;  // 0x00BBGGRR
constexpr TColor kRed = 0x0000FF;

int Red(TColor c) { return c & 0xFF; }

// The bounding box of the pixels where `differs` holds.
struct Box {
    // These start values mean that no pixel was found: the first match replaces all four, and a
    // right of -1 afterwards tells that there was none.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};
template <class F>
Box PixelsWhere(const BitmapPixels& pixel, int width, int height, F differs) {
    // All four edges are inclusive, so a square of 2 by 2 pixels at (10, 10) gives 10, 10, 11, 11,
    // and the height is bottom - top + 1.
    Box b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (differs(pixel(x, y))) {
                b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                b.right = std::max(b.right, x), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

class CanvasTest : public ::testing::Test {
protected:
    // Runs while the form still exists, as members are destroyed after TearDown, so messages
    // pending for its windows can still be delivered.
    void TearDown() override { Application().ProcessMessages(); }
    // Needs a picture, since the pointer is dereferenced unchecked. The tests call Canvas() first,
    // after which the picture exists.
    BitmapPixels Pixels() { return BitmapPixels(*form.Image1->Picture()); }
    TTestForm form;
};

TEST_F(CanvasTest, PictureHasTheControlsSizeAndStartsWhite) {
    TCanvas& canvas = form.Image1->Canvas();
    ASSERT_NE(form.Image1->Picture(), nullptr);
    EXPECT_EQ(form.Image1->Picture()->Width(), 64);
    EXPECT_EQ(form.Image1->Picture()->Height(), 40);
    EXPECT_EQ(&form.Image1->Canvas(), &canvas);  // made once
    EXPECT_EQ(Pixels()(0, 0), clWhite);
    EXPECT_EQ(Pixels()(63, 39), clWhite);
    EXPECT_EQ(Pixels()(64, 0), -1);
    EXPECT_EQ(Pixels()(0, -1), -1);
}

TEST_F(CanvasTest, FillRectExcludesRightAndBottomAndAClearBrushFillsNothing) {
    TCanvas& canvas = form.Image1->Canvas();
    // Blue is the high byte of a colour, so 128 << 16 is the 0x800000 expected below.
    canvas.Brush.Color = 128 << 16;  // the banner's way of making a blue
    canvas.FillRect(Rect(0, 2, 64, 3));
    for (int x : {0, 31, 63}) {
        EXPECT_EQ(Pixels()(x, 2), 0x800000) << x;
        EXPECT_EQ(Pixels()(x, 1), clWhite) << x;
        EXPECT_EQ(Pixels()(x, 3), clWhite) << x;
    }
    canvas.Brush.Color = kRed;
    canvas.FillRect(Rect(10, 10, 12, 12));
    const Box filled = PixelsWhere(Pixels(), 64, 40, [](TColor c) { return c == kRed; });
    EXPECT_EQ(filled.left, 10);
    EXPECT_EQ(filled.top, 10);
    EXPECT_EQ(filled.right, 11);
    EXPECT_EQ(filled.bottom, 11);

    // Corners in either order, and rectangles that reach beyond the bitmap: what lies inside it.
    struct Case {
        TRect rect;
        Box expected;
    };
    // Right and bottom are excluded before the clipping shows: 60..70 by 37..45 leaves columns 60
    // to 63 and rows 37 to 39, and -5..2 by -7..3 leaves columns 0 to 1 and rows 0 to 2.
    const Case cases[] = {
        {Rect(12, 12, 10, 10), {10, 10, 11, 11}},
        {Rect(60, 37, 70, 45), {60, 37, 63, 39}},
        {Rect(-5, -7, 2, 3), {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Painted white again, or the red of an earlier case would widen the box.
        canvas.Brush.Color = clWhite;
        canvas.FillRect(Rect(0, 0, 64, 40));
        canvas.Brush.Color = kRed;
        canvas.FillRect(c.rect);
        const Box box = PixelsWhere(Pixels(), 64, 40, [](TColor color) { return color == kRed; });
        EXPECT_EQ(box.left, c.expected.left) << c.rect.Left;
        EXPECT_EQ(box.top, c.expected.top) << c.rect.Left;
        EXPECT_EQ(box.right, c.expected.right) << c.rect.Left;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.rect.Left;
    }

    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 64, 40));
    canvas.Brush.Style = bsClear;
    // Setting the colour after the style must not make the brush solid again. Black on white would
    // show any fill.
    canvas.Brush.Color = clBlack;
    canvas.FillRect(Rect(0, 0, 64, 40));
    EXPECT_EQ(Pixels()(0, 0), clWhite);
}

TEST_F(CanvasTest, TextOutDrawsUnicodeInTheFontColourWithinItsCell) {
    TCanvas& canvas = form.Image1->Canvas();
    canvas.Brush.Color = kBlue;
    canvas.FillRect(Rect(0, 0, 64, 40));
    canvas.Brush.Style = bsClear;
    canvas.Font.Height = 16;
    canvas.Font.Color = clWhite;
    canvas.TextOut(10, 10, "心よ");
    // Bright pixels only inside the cell that starts at (10, 10) and is 16 pixels high.
    const Box text = PixelsWhere(Pixels(), 64, 40, [](TColor c) { return Red(c) > 128; });
    ASSERT_GE(text.right, 0) << "nothing drawn";
    EXPECT_GE(text.left, 10);
    EXPECT_GE(text.top, 10);
    // The cell covers rows 10 to 25, that is 10 + 16 - 1.
    EXPECT_LE(text.bottom, 25);
    EXPECT_GT(text.right - text.left, 16);  // two full-width characters, not one box or nothing
    // A clear brush leaves the background between the strokes.
    EXPECT_EQ(Pixels()(10, 10), kBlue);
    EXPECT_EQ(Pixels()(10, 26), kBlue);
}

TEST_F(CanvasTest, PositiveFontHeightIsTheCellHeight) {
    TCanvas& canvas = form.Image1->Canvas();
    canvas.Brush.Color = kRed;  // solid: the whole text cell takes the brush colour
    canvas.Font.Height = 16;
    canvas.Font.Color = clWhite;
    canvas.TextOut(4, 5, "ア");
    // The white strokes look like the untouched picture, so the box is found from the red brush
    // colour around them.
    const Box cell = PixelsWhere(Pixels(), 64, 40, [](TColor c) { return c != clWhite; });
    EXPECT_EQ(cell.left, 4);
    EXPECT_EQ(cell.top, 5);
    EXPECT_EQ(cell.bottom - cell.top + 1, 16);
}

TEST_F(CanvasTest, TheControlShowsItsPicture) {
    TCanvas& canvas = form.Image1->Canvas();
    canvas.Brush.Color = 0x00C000;
    canvas.FillRect(Rect(0, 0, 64, 40));
    form.Show();
    // Makes the control paint at once, without a message loop, so that GetPixel below reads a
    // finished window.
    UpdateWindow(form.Image1->Handle());
    HDC dc = GetDC(form.Image1->Handle());
    const COLORREF shown = GetPixel(dc, 30, 20);
    ReleaseDC(form.Image1->Handle(), dc);
    EXPECT_EQ(shown, 0x00C000u);
}

}  // namespace
}  // namespace setup::test
