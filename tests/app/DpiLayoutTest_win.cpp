// The two windows on a screen of another density, inside this process, under Wine. The program
// carries SETUP.exe's manifest (its DPI awareness) as SETUP.exe does, and each run's prefix has
// its LogPixels set to the density named by SETUP_TEST_DPI (120, 144 or 192); see run-dpi-test.sh.
//
// Expected values are the designed 96-dpi lengths of the form descriptions (DesignedLayout.h);
// every measured length must be the designed one times dpi / 96 rounded to the nearest pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit3.h"
#include "tests/app/DesignedLayout.h"
#include "tests/app/StoredGameDir.h"
#include "tests/dialogs/User.h"
#include "tests/support/BitmapPixels.h"
#include "toolkit/Application.h"
#include "toolkit/DialogWindow.h"
#include "toolkit/FolderDialog.h"
#include "toolkit/MessageDialog.h"

namespace setup {
namespace {

int ExpectedDpi() {
    const char* value = std::getenv("SETUP_TEST_DPI");
    return value ? std::atoi(value) : 0;
}

// |actual - designed * dpi / 96| <= 1/2: the nearest pixel, either way on a tie.
::testing::AssertionResult Scaled(const char* actualText, const char*, int actual, int designed) {
    const int dpi = Screen().PixelsPerInch();
    if (std::abs(actual * 96 - designed * dpi) * 2 <= 96) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << actual << ", designed " << designed << " scales to "
                                         << designed * dpi / 96.0 << " at " << dpi << " dpi";
}
#define EXPECT_SCALED(actual, designed) EXPECT_PRED_FORMAT2(Scaled, actual, designed)

// A designed length in this screen's pixels, for a test that needs the number itself: the nearest
// pixel, halves up (the lengths here are positive), worked out here and not by the program.
int Pixels(int designed) { return (designed * Screen().PixelsPerInch() * 2 + 96) / 192; }

class Dpi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Form1) return;
        test::StoreGameDir(L"D:\\ROKEMソフト\\カルドネア\\");
        Application().CreateForm(Form1);
        Application().CreateForm(Form3);
        Form3->HandleNeeded();  // the dialog waits for its first showing; the tests look at its controls
        Form1->Show();  // the setting is there: no dialog, the banner is drawn
    }
};

TEST_F(Dpi, TheScreenHasThePrefixDensityAndTheProgramSeesIt) {
    ASSERT_NE(ExpectedDpi(), 0) << "SETUP_TEST_DPI is not set";
    const ScopedWindowDC screen(nullptr);
    using GetDpi = UINT(WINAPI*)();
    const auto getDpiForSystem = reinterpret_cast<GetDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
    std::printf("IsProcessDPIAware %d, GetDpiForSystem %u, GetDeviceCaps LOGPIXELSY %d, screen %d x %d\n",
                IsProcessDPIAware(), getDpiForSystem ? getDpiForSystem() : 0u, GetDeviceCaps(screen.Get(), LOGPIXELSY),
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Wine 8 reports every process DPI-aware, manifest or not, and never stretches a window: the
    // manifest's declaration is checked by pe_check.py instead.
    EXPECT_EQ(Screen().PixelsPerInch(), ExpectedDpi());
    EXPECT_EQ(Form1->PixelsPerInch(), ExpectedDpi());
    EXPECT_EQ(Form3->PixelsPerInch(), ExpectedDpi());
}

TEST_F(Dpi, ClientAreasAreScaled) {
    // The main window's description gives its outer size at 96 dpi: the client area inside that
    // frame is what scales.
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    ASSERT_NE(adjust, nullptr);
    RECT frame96{0, 0, 0, 0}, frameHere{0, 0, 0, 0};
    const auto style = static_cast<DWORD>(GetWindowLongW(Form1->Handle(), GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(Form1->Handle(), GWL_EXSTYLE));
    ASSERT_TRUE(adjust(&frame96, style, FALSE, exStyle, 96));
    AdjustWindowRectEx(&frameHere, style, FALSE, exStyle);
    const int frameWidth96 = frame96.right - frame96.left, frameHeight96 = frame96.bottom - frame96.top;
    if (Screen().PixelsPerInch() > 96) {
        EXPECT_GT(frameHere.bottom - frameHere.top, frameHeight96) << "the title bar grows with the density";
    }
    std::printf("main window %d x %d, client %d x %d (frame at 96 dpi %d x %d)\n", Form1->Width(), Form1->Height(),
                Form1->ClientWidth(), Form1->ClientHeight(), frameWidth96, frameHeight96);
    EXPECT_SCALED(Form1->ClientWidth(), kMainWindowSize.cx - frameWidth96);
    EXPECT_SCALED(Form1->ClientHeight(), kMainWindowSize.cy - frameHeight96);
    EXPECT_EQ(Form1->Width() - Form1->ClientWidth(), frameHere.right - frameHere.left);

    std::printf("destination dialog %d x %d, client %d x %d\n", Form3->Width(), Form3->Height(), Form3->ClientWidth(),
                Form3->ClientHeight());
    EXPECT_SCALED(Form3->ClientWidth(), kDialogClientSize.cx);
    EXPECT_SCALED(Form3->ClientHeight(), kDialogClientSize.cy);
}

// Centred in the screen's pixels on the scaled outer sizes, halves truncated as at 96 dpi.
TEST_F(Dpi, WindowsAreCentredOnTheScreen) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(Form1->Left(), (screenWidth - Form1->Width()) / 2);
    EXPECT_EQ(Form1->Top(), (screenHeight - Form1->Height()) / 2);
    SetWindowPos(Form3->Handle(), nullptr, 3, Form3->Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Form3->Show();
    EXPECT_EQ(Form3->Left(), (screenWidth - Form3->Width()) / 2);
    EXPECT_EQ(Form3->Top(), (screenHeight - Form3->Height()) / 2);
    Form3->Hide();
}

TEST_F(Dpi, ControlRectanglesAreScaled) {
    for (const ControlRect& c : kControls) {
        SCOPED_TRACE(std::string(c.form) + "." + c.name);
        TControl* control = Find(c.form, c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_SCALED(control->Left(), c.left);
        EXPECT_SCALED(control->Top(), c.top);
        if (c.width) {
            EXPECT_SCALED(control->Width(), c.width);
            EXPECT_SCALED(control->Height(), c.height);
        }
    }
}

TEST_F(Dpi, ControlsHoldTheScaledFontAndNoTextIsClipped) {
    EXPECT_SCALED(-Form1->Font().Height, 12);
    EXPECT_SCALED(-Form3->Font().Height, 12);
    for (const TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form3)}) {
        RECT client{};
        GetClientRect(form->Handle(), &client);
        for (const auto& control : form->Controls()) {
            SCOPED_TRACE(form->Name() + "." + control->Name());
            HWND h = control->Handle();
            RECT r{};
            GetWindowRect(h, &r);
            MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, client.right) << "inside the client area";
            EXPECT_LE(r.bottom, client.bottom) << "inside the client area";
            if (dynamic_cast<TImage*>(control.get())) continue;
            EXPECT_SCALED(-FontHeight(h), 12);
            // The text in the control's own font fits its control (a button keeps a margin for
            // its edge).
            const int length = GetWindowTextLengthW(h);
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), length + 1)));
            SIZE extent{};
            {
                const ScopedWindowDC dc(h);
                const ScopedSelect font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
                GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
            }
            const int margin = dynamic_cast<TButton*>(control.get()) ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
            EXPECT_LE(extent.cx + margin, r.right - r.left);
            EXPECT_LE(extent.cy, r.bottom - r.top);
        }
    }
    LOGFONTW dialogFont{};
    GetObjectW(dialogs::DialogFont(), sizeof dialogFont, &dialogFont);
    EXPECT_SCALED(-dialogFont.lfHeight, 12) << "message and folder dialogs";
}

TEST_F(Dpi, BannerRowsFollowTheGradientOfTheScaledHeight) {
    const TBitmap* banner = Form1->Image1->Picture();
    ASSERT_NE(banner, nullptr) << "drawn when the window was shown";
    const int height = banner->Height();
    EXPECT_SCALED(height, 185);
    EXPECT_SCALED(banner->Width(), 512);
    const test::BitmapPixels pixel(*banner);
    for (const int row : {0, 1, 2, height - 1}) {
        SCOPED_TRACE("row " + std::to_string(row));
        const TColor expected = (((height - row) * 255) / height) << 16;
        EXPECT_EQ(pixel(0, row), expected);
        EXPECT_EQ(pixel(banner->Width() - 1, row), expected);
    }
}

// The white ink of one banner line: its bounding box within rows [top, bottom).
RECT Ink(const test::BitmapPixels& pixel, int width, int top, int bottom) {
    RECT ink{width, bottom, -1, -1};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixel(x, y) & 0xFFFF) > 0x8080) {  // red and green only come from the text
                ink.left = std::min<LONG>(ink.left, x);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.top = std::min<LONG>(ink.top, y);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    return ink;
}

TEST_F(Dpi, BannerTextIsDrawnAtTheScaledOffsetsAndHeight) {
    const test::BitmapPixels pixel(*Form1->Image1->Picture());
    const int width = Form1->Image1->Picture()->Width();
    struct Line {
        int y, nextY;  // designed tops of this line and the next
    };
    for (const Line line : {Line{10, 40}, Line{40, 60}, Line{90, 120}}) {
        SCOPED_TRACE("line at " + std::to_string(line.y));
        const int top = Pixels(line.y), cell = Pixels(16);
        const RECT ink = Ink(pixel, width, top, Pixels(line.nextY));
        std::printf("line at %d: ink %ld,%ld to %ld,%ld, cell %d\n", line.y, ink.left, ink.top, ink.right, ink.bottom,
                    cell);
        ASSERT_GE(ink.right, 0) << "no text";
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + cell) << "within one cell of the scaled height";
        EXPECT_GE(ink.left, Pixels(10));
        EXPECT_LT(ink.left, Pixels(10) + Pixels(4));
        // A 16-pixel cell drawn unscaled leaves at most 16 rows of ink; the scaled cell fills more
        // than four fifths of its rows (17 of 20, 21 of 24, 28 of 32 with the IPA face).
        EXPECT_GT((ink.bottom - ink.top) * 5, cell * 4) << "ink height " << ink.bottom - ink.top;
    }
}

RECT RectIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The toolkit's message dialog: its 96-dpi margins, icon and buttons scaled.
TEST_F(Dpi, MessageDialogIsScaled) {
    RECT client{}, icon{}, button{};
    {
        test::User user([&](test::User& u) {
            HWND dialog = u.WaitForDialog(L"情報");
            GetClientRect(dialog, &client);
            icon = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Static", nullptr));
            button = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Button", nullptr));
            u.Key(VK_ESCAPE);
            u.WaitUntilClosed(dialog);
        });
        MessageDlg("アップデート完了しました", MsgDlgType::Information, MsgDlgButtons::Ok);
    }
    EXPECT_SCALED(icon.left, 12);
    EXPECT_SCALED(icon.top, 12);
    EXPECT_SCALED(icon.right - icon.left, 32);
    EXPECT_SCALED(button.right - button.left, 75);
    EXPECT_SCALED(button.bottom - button.top, 25);
    EXPECT_SCALED(client.bottom - button.bottom, 12) << "bottom margin";
    EXPECT_SCALED(button.top - icon.bottom, 16) << "from the body to the buttons";
}

// The folder dialog: client area, a button, a list and the list's item height scaled.
TEST_F(Dpi, FolderDialogIsScaled) {
    RECT client{}, ok{}, list{};
    int itemHeight = 0;
    {
        test::User user([&](test::User& u) {
            HWND dialog = u.WaitForDialog(L"ディレクトリの選択");
            GetClientRect(dialog, &client);
            ok = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Button", L"OK"));
            HWND listBox = FindWindowExW(dialog, nullptr, L"ListBox", nullptr);
            list = RectIn(dialog, listBox);
            itemHeight = static_cast<int>(SendMessageW(listBox, LB_GETITEMHEIGHT, 0, 0));
            u.Key(VK_ESCAPE);
            u.WaitUntilClosed(dialog);
        });
        AnsiString folder = "C:\\windows";
        EXPECT_FALSE(SelectDirectory(folder, SelectDirOptions{}));
    }
    EXPECT_SCALED(client.right, 358);
    EXPECT_SCALED(client.bottom, 300);
    EXPECT_SCALED(ok.left, 270);
    EXPECT_SCALED(ok.top, 24);
    EXPECT_SCALED(ok.right - ok.left, 80);
    EXPECT_SCALED(ok.bottom - ok.top, 25);
    EXPECT_SCALED(list.top, 70);
    EXPECT_SCALED(list.bottom - list.top, 176);
    EXPECT_SCALED(itemHeight, 16);
}

// The icon has an image of each size Windows asks for between 100 % and 200 % (small and large
// icons), so none is stretched, and each draws: transparent corners, the white arrow, the tile.
TEST(Icon, HasAnImageOfEachSizeAndEachDraws) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    for (const int size : {16, 20, 24, 32, 40, 48}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC entry = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_NE(entry, nullptr);
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, entry)));
        int width = 0;
        if (std::memcmp(bytes, "\x89PNG", 4) == 0)
            width = bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];  // IHDR
        else
            width = reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biWidth;
        EXPECT_EQ(width, size) << "the closest image Windows would pick";

        const ScopedIcon icon(static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0)));
        ASSERT_TRUE(icon);
        TBitmap picture(size, size);
        picture.Canvas().Brush.Color = 0x00FF00;
        picture.Canvas().FillRect(Rect(0, 0, size, size));
        ASSERT_TRUE(DrawIconEx(picture.DC(), 0, 0, icon.Get(), size, size, 0, nullptr, DI_NORMAL));
        const test::BitmapPixels pixel(picture);
        EXPECT_EQ(pixel(0, 0), 0x00FF00) << "transparent corner";
        EXPECT_EQ(pixel(size / 2, size / 4), 0xFFFFFF) << "arrow";
        const TColor tile = pixel(size / 8 + 1, size / 2);
        EXPECT_EQ(tile & 0xFF, 0) << std::hex << tile << ": no red in the tile";
        EXPECT_GT(tile >> 16 & 0xFF, 0x40) << std::hex << tile << ": blue";
    }
}

}  // namespace
}  // namespace setup
