// The windows moved to screens of other densities, inside this process, under Wine. Started in a
// prefix of 96 dpi, each is sent WM_DPICHANGED as Windows sends it when a window reaches a screen
// of another density: the density in wParam, the rectangle Windows suggests in lParam (the
// window's own, scaled). At 144, then 192, then 96 again every window must be laid out as one
// started at that density (the designed lengths of DesignedLayout.h, which DpiLayoutTest_win.cpp
// checks the windows started there against), and back at 96 exactly as it was made.
//
// Wine 8 never sends the message itself and its GetDpiForWindow keeps the prefix's density, which
// is why the program takes the new one from wParam. The screenshots of each density go to
// SETUP_TEST_SHOTS.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "tests/app/DesignedLayout.h"
#include "tests/app/StoredGameDir.h"
#include "tests/dialogs/User.h"
#include "tests/e2e/Driver.h"
#include "tests/support/BitmapPixels.h"
#include "toolkit/Application.h"
#include "toolkit/FolderDialog.h"
#include "toolkit/MessageDialog.h"

namespace setup {
namespace {

// |actual - designed * dpi / 96| <= 1/2: the nearest pixel, either way on a tie.
::testing::AssertionResult ScaledAt(const char*, const char* actualText, const char*, int dpi, int actual,
                                    int designed) {
    if (std::abs(actual * 96 - designed * dpi) * 2 <= 96) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << actual << ", designed " << designed << " scales to "
                                         << designed * dpi / 96.0 << " at " << dpi << " dpi";
}
#define EXPECT_SCALED_AT(dpi, actual, designed) EXPECT_PRED_FORMAT3(ScaledAt, dpi, actual, designed)

// What Windows sends a window that moved from a screen of `from` dpi to one of `to`. True when the
// window then has the top left corner of the rectangle suggested.
bool SendDpiChanged(HWND window, int from, int to) {
    RECT r{};
    GetWindowRect(window, &r);
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, to, from),
                   r.top + MulDiv(r.bottom - r.top, to, from)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(window, &r);
    return r.left == suggested.left && r.top == suggested.top;
}

RECT RectIn(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Everything a change of density moves, as numbers: the window's rectangle and client area, each
// child's rectangle and font height, and (for the main window) the banner's picture.
std::vector<int> Layout(HWND window) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    std::vector<int> numbers{outer.left, outer.top, outer.right, outer.bottom, client.right, client.bottom};
    for (HWND child : test::Children(window)) {
        const RECT r = RectIn(window, child);
        numbers.insert(numbers.end(), {r.left, r.top, r.right, r.bottom, FontHeight(child)});
    }
    if (window != Form1->Handle()) return numbers;
    const TBitmap* banner = Form1->Image1->Picture();
    numbers.insert(numbers.end(), {banner ? banner->Width() : -1, banner ? banner->Height() : -1});
    return numbers;
}

// The size of the text in the control's font, measured as a label measures itself.
SIZE TextExtent(HWND control) {
    std::wstring text = test::Text(control);
    if (text.empty()) text = L" ";
    SIZE size{};
    const ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    const ScopedSelect font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

class DpiChange : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Form1) return;
        test::StoreGameDir(L"D:\\ROKEMソフト\\カルドネア\\");
        Application().CreateForm(Form1);
        Application().CreateForm(Form3);
        Form1->Show();  // the setting is there: no dialog, the banner is drawn
        Form3->Show();
        // The dialog below the main window, clear of it at every density (the desktop is large
        // enough for both at 200 %).
        SetWindowPos(Form1->Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(Form3->Handle(), nullptr, 0, 700, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The windows at `dpi`, as they would have been made there.
    static void ExpectLaidOutAt(int dpi) {
        using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
        const auto adjust = reinterpret_cast<AdjustForDpi>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
        ASSERT_NE(adjust, nullptr);
        RECT frame96{0, 0, 0, 0};
        ASSERT_TRUE(adjust(&frame96, static_cast<DWORD>(GetWindowLongW(Form1->Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(Form1->Handle(), GWL_EXSTYLE)), 96));
        EXPECT_EQ(Form1->PixelsPerInch(), dpi);
        EXPECT_EQ(Form3->PixelsPerInch(), dpi);
        EXPECT_SCALED_AT(dpi, Form1->ClientWidth(), kMainWindowSize.cx - (frame96.right - frame96.left));
        EXPECT_SCALED_AT(dpi, Form1->ClientHeight(), kMainWindowSize.cy - (frame96.bottom - frame96.top));
        EXPECT_SCALED_AT(dpi, Form3->ClientWidth(), kDialogClientSize.cx);
        EXPECT_SCALED_AT(dpi, Form3->ClientHeight(), kDialogClientSize.cy);
        for (const ControlRect& c : kControls) {
            SCOPED_TRACE(std::string(c.form) + "." + c.name);
            TControl* control = Find(c.form, c.name);
            ASSERT_NE(control, nullptr);
            EXPECT_SCALED_AT(dpi, control->Left(), c.left);
            EXPECT_SCALED_AT(dpi, control->Top(), c.top);
            if (c.width) {
                EXPECT_SCALED_AT(dpi, control->Width(), c.width);
                EXPECT_SCALED_AT(dpi, control->Height(), c.height);
            }
        }
        // Every control in the form's font at that density, each label the size of its text in it.
        for (const TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form3)}) {
            EXPECT_SCALED_AT(dpi, -form->Font().Height, 12);
            for (const auto& control : form->Controls()) {
                SCOPED_TRACE(form->Name() + "." + control->Name());
                if (dynamic_cast<TImage*>(control.get())) continue;
                EXPECT_SCALED_AT(dpi, -FontHeight(control->Handle()), 12);
                if (!dynamic_cast<TLabel*>(control.get())) continue;
                const SIZE text = TextExtent(control->Handle());
                EXPECT_EQ(control->Width(), text.cx);
                EXPECT_EQ(control->Height(), text.cy);
            }
        }
        // The banner drawn again into a picture of the new size: every row its shade of it.
        const TBitmap* banner = Form1->Image1->Picture();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->Width(), Form1->Image1->Width());
        EXPECT_EQ(banner->Height(), Form1->Image1->Height());
        const test::BitmapPixels pixel(*banner);
        const int height = banner->Height();
        for (const int row : {0, height / 2, height - 1})
            EXPECT_EQ(pixel(banner->Width() - 1, row), (((height - row) * 255) / height) << 16) << "row " << row;
    }
};

TEST_F(DpiChange, TheWindowsTakeEachDensityAndComeBackExactlyAsMade) {
    ASSERT_EQ(Screen().PixelsPerInch(), 96) << "started in a prefix of 96 dpi";
    const std::vector<int> main96 = Layout(Form1->Handle()), dialog96 = Layout(Form3->Handle());
    const char* shots = std::getenv("SETUP_TEST_SHOTS");
    int from = 96;
    for (const int dpi : {144, 192, 96}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(dpi) + " dpi");
        EXPECT_TRUE(SendDpiChanged(Form1->Handle(), from, dpi)) << "the main window left the place suggested";
        EXPECT_TRUE(SendDpiChanged(Form3->Handle(), from, dpi)) << "the dialog left the place suggested";
        ExpectLaidOutAt(dpi);
        if (shots) {
            Application().ProcessMessages();  // painted before the picture is taken
            Sleep(300);
            const std::string path = e2e::Screenshot(shots, "dpi-change-" + std::to_string(dpi) + "dpi");
            EXPECT_FALSE(path.empty()) << "no screenshot";
            std::printf("screenshot: %s\n", path.c_str());
        }
        from = dpi;
    }
    EXPECT_EQ(Layout(Form1->Handle()), main96) << "the main window drifted over the round trip";
    EXPECT_EQ(Layout(Form3->Handle()), dialog96) << "the destination dialog drifted over the round trip";
}

// The toolkit's own dialogs, while they show: to 144 dpi, where their designed lengths scale as in
// a prefix of that density (DpiLayoutTest_win.cpp), and back to 96 exactly as they were made.
TEST_F(DpiChange, TheToolkitDialogsTakeTheNewDensityWhileTheyShow) {
    std::vector<int> made, back;
    RECT client{}, icon{}, ok{};
    int itemHeight = 0;
    {
        test::User user([&](test::User& u) {
            HWND dialog = u.WaitForDialog(L"情報");
            made = Layout(dialog);
            SendDpiChanged(dialog, 96, 144);
            GetClientRect(dialog, &client);
            icon = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Static", nullptr));
            ok = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Button", nullptr));
            SendDpiChanged(dialog, 144, 96);
            back = Layout(dialog);
            u.Key(VK_ESCAPE);
            u.WaitUntilClosed(dialog);
        });
        MessageDlg("アップデート完了しました", MsgDlgType::Information, MsgDlgButtons::Ok);
    }
    EXPECT_SCALED_AT(144, icon.left, 12);
    EXPECT_SCALED_AT(144, icon.right - icon.left, 32);
    EXPECT_SCALED_AT(144, ok.right - ok.left, 75);
    EXPECT_SCALED_AT(144, ok.bottom - ok.top, 25);
    EXPECT_SCALED_AT(144, client.bottom - ok.bottom, 12) << "bottom margin";
    EXPECT_EQ(back, made) << "the message dialog drifted over the round trip";

    {
        test::User user([&](test::User& u) {
            HWND dialog = u.WaitForDialog(L"ディレクトリの選択");
            made = Layout(dialog);
            SendDpiChanged(dialog, 96, 144);
            GetClientRect(dialog, &client);
            ok = RectIn(dialog, FindWindowExW(dialog, nullptr, L"Button", L"OK"));
            itemHeight = static_cast<int>(
                SendMessageW(FindWindowExW(dialog, nullptr, L"ListBox", nullptr), LB_GETITEMHEIGHT, 0, 0));
            SendDpiChanged(dialog, 144, 96);
            back = Layout(dialog);
            u.Key(VK_ESCAPE);
            u.WaitUntilClosed(dialog);
        });
        AnsiString folder = "C:\\windows";
        EXPECT_FALSE(SelectDirectory(folder, SelectDirOptions{}));
    }
    EXPECT_SCALED_AT(144, client.right, 358);
    EXPECT_SCALED_AT(144, client.bottom, 300);
    EXPECT_SCALED_AT(144, ok.left, 270);
    EXPECT_SCALED_AT(144, ok.top, 24);
    EXPECT_SCALED_AT(144, ok.right - ok.left, 80);
    EXPECT_SCALED_AT(144, itemHeight, 16);
    EXPECT_EQ(back, made) << "the folder dialog drifted over the round trip";
}

}  // namespace
}  // namespace setup
