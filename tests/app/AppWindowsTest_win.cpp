// The two windows, made from their real form descriptions inside this process, under Wine.
//
// Registered three times, on Wine desktops of 1024 x 768, 800 x 600 and 640 x 480: the centring
// checks read the screen size and look the expected position up in their table.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit3.h"
#include "gamefolder/AutoSearch.h"
#include "tests/app/StoredGameDir.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/ListChecks.h"
#include "toolkit/Application.h"

namespace setup {
namespace {

// "ソ" is 0x83 0x5C in Shift-JIS: the second byte is the code of "\".
const std::wstring kStoredFolder = L"D:\\ROKEMソフト\\カルドネア\\";
const std::string kStoredFolderUtf8 = "D:\\ROKEMソフト\\カルドネア\\";

// Both windows, made once for the whole program as the entry routine makes them.
class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Form1) return;
        test::StoreGameDir(kStoredFolder);
        Application().CreateForm(Form1);
        Application().CreateForm(Form3);
        Form3->HandleNeeded();  // the dialog waits for its first showing; the tests look at its controls
    }
};

struct Position {
    int screenWidth, screenHeight, left, top;
};

// Where the main window goes on the screens it was laid out for.
constexpr Position kMainWindowPositions[] = {
    {1024, 768, 245, 236},
    {800, 600, 133, 152},
    {640, 480, 53, 92},
};

TEST_F(Windows, MainWindowIsCentredByItsCreationHandler) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const Position* expected = nullptr;
    for (const Position& p : kMainWindowPositions)
        if (p.screenWidth == width && p.screenHeight == height) expected = &p;
    ASSERT_NE(expected, nullptr) << "screen " << width << " x " << height << " is not in the table";
    EXPECT_EQ(Form1->Left(), expected->left);
    EXPECT_EQ(Form1->Top(), expected->top);
    RECT r{};
    GetWindowRect(Form1->Handle(), &r);
    EXPECT_EQ(r.left, expected->left) << "the window itself must have moved";
    EXPECT_EQ(r.top, expected->top);
}

TEST_F(Windows, MainWindowReadsTheSettingWhenMade) { EXPECT_EQ(AnsiToUtf8(GameFolder), kStoredFolderUtf8); }

struct ButtonSpec {
    TButton* button;
    int left, top, width, height;
    const char* caption;
    int tabOrder;
};

// Place, caption and tab order of each button. All are enabled, and none is a default button:
// Enter presses whichever button has the focus.
void ExpectButtons(const std::vector<ButtonSpec>& buttons) {
    for (const ButtonSpec& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->Left(), b.left);
        EXPECT_EQ(b.button->Top(), b.top);
        EXPECT_EQ(b.button->Width(), b.width);
        EXPECT_EQ(b.button->Height(), b.height);
        EXPECT_EQ(b.button->Caption(), b.caption);
        EXPECT_EQ(b.button->TabOrder(), b.tabOrder);
        EXPECT_TRUE(b.button->Enabled());
        EXPECT_FALSE(GetWindowLongW(b.button->Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    }
}

TEST_F(Windows, MainWindowLayout) {
    EXPECT_EQ(Form1->Caption(), "『カルドネア』アップデーター");
    EXPECT_EQ(Form1->Width(), 534);
    EXPECT_EQ(Form1->Height(), 296);
    EXPECT_EQ(Form1->BorderStyle(), TFormBorderStyle::bsSizeable);
    const LONG style = GetWindowLongW(Form1->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_EQ(Form1->Font().Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(Form1->Font().Height, -12);
    EXPECT_EQ(Form1->Font().Charset, SHIFTJIS_CHARSET);

    EXPECT_EQ(Form1->Image1->Left(), 8);
    EXPECT_EQ(Form1->Image1->Top(), 8);
    EXPECT_EQ(Form1->Image1->Width(), 512);
    EXPECT_EQ(Form1->Image1->Height(), 185);
    EXPECT_EQ(Form1->Label1->Left(), 8);
    EXPECT_EQ(Form1->Label1->Top(), 248);

    ExpectButtons({
        {Form1->Button1, 8, 200, 113, 33, "アップデート開始", 0},
        {Form1->Button3, 432, 200, 83, 33, "終了", 1},
        {Form1->Button4, 296, 200, 113, 33, "アップデート先変更", 2},
    });
}

struct DialogLabel {
    TLabel* TForm3::*member;
    int left, top;
    const char* caption;
};

TEST_F(Windows, DestinationDialogLayout) {
    EXPECT_EQ(Form3->Caption(), "アップデート先の変更");
    EXPECT_EQ(Form3->ClientWidth(), 418);
    EXPECT_EQ(Form3->ClientHeight(), 169);
    EXPECT_EQ(Form3->BorderStyle(), TFormBorderStyle::bsDialog);
    const LONG style = GetWindowLongW(Form3->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU) << "the close box stays";
    EXPECT_FALSE(Form3->Visible()) << "made hidden";

    const DialogLabel labels[] = {
        {&TForm3::Label1, 8, 16, "インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"},
        {&TForm3::Label2, 8, 32, "により、ここでインストール先フォルダを指定していただく必要がございます。"},
        {&TForm3::Label3, 8, 56, "・[自動検索] では多少時間がかかります。"},
        {&TForm3::Label4, 8, 72, "・固定ディスク（通常のハードディスク）以外にインストールされている場合、"},
        {&TForm3::Label5, 16, 88, "[手動設定] を行う必要があります。"},
        {&TForm3::Label6, 8, 152, nullptr},  // the progress line; its text depends on earlier searches
    };
    for (const DialogLabel& l : labels) {
        TLabel* label = Form3->*l.member;
        SCOPED_TRACE(label->Name());
        EXPECT_EQ(label->Left(), l.left);
        EXPECT_EQ(label->Top(), l.top);
        if (l.caption) {
            EXPECT_EQ(label->Caption(), l.caption);
        }
    }

    ExpectButtons({
        {Form3->Button1, 8, 112, 89, 33, "自動検索", 0},
        {Form3->Button2, 120, 112, 91, 33, "手動設定", 1},
        {Form3->Button3, 328, 112, 81, 33, "終了", 2},
    });
}

TEST_F(Windows, DestinationDialogIsCentredOnEveryShowing) {
    for (int round = 0; round < 2; ++round) {
        // Wherever it was left, a showing centres it.
        SetWindowPos(Form3->Handle(), nullptr, 3, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Form3->Show();
        RECT r{};
        GetWindowRect(Form3->Handle(), &r);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        EXPECT_GT(width, 418) << "outer width, frame included";
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
        EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
        Form3->Hide();
    }
}

TEST_F(Windows, ShowPaintsTheBannerAndTheDestinationLine) {
    Form1->Show();  // GameFolder is set, so no dialog: banner, then the destination line
    EXPECT_EQ(Form1->Label1->Caption(), "アップデート先：" + kStoredFolderUtf8);

    TBitmap* picture = Form1->Image1->Picture();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width(), 512);
    ASSERT_EQ(picture->Height(), 185);
    const test::BitmapPixels pixel(*picture);
    auto blue = [](TColor c) { return (c >> 16) & 0xFF; };

    // The rows of the table, read at both edges, which no text reaches.
    const struct { int row, blue; } rows[] = {{0, 255}, {1, 253}, {2, 252}, {92, 128}, {184, 1}};
    for (const auto& r : rows) {
        EXPECT_EQ(pixel(0, r.row), r.blue << 16) << "row " << r.row;
        EXPECT_EQ(pixel(511, r.row), r.blue << 16) << "row " << r.row;
    }
    // Every row, both edges: pure blue falling with the row, never red or green.
    for (int row = 0; row < 185; ++row) {
        const TColor left = pixel(0, row);
        EXPECT_EQ(left & 0xFFFF, 0) << "row " << row;
        EXPECT_EQ(pixel(511, row), left) << "row " << row;
        if (row > 0) {
            EXPECT_LE(blue(left), blue(pixel(0, row - 1))) << "row " << row;
        }
    }

    // White text on the five lines (y 10, 40, 60, 90, 120; 16 pixels high), none below them.
    auto whitish = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 512; ++x) {
                const TColor c = pixel(x, y);
                count += (c & 0xFF) > 0x80 && ((c >> 8) & 0xFF) > 0x80;
            }
        return count;
    };
    for (int top : {10, 40, 60, 90, 120}) EXPECT_GT(whitish(top, top + 16), 20) << "no text at y " << top;
    EXPECT_EQ(whitish(140, 185), 0);
    EXPECT_EQ(whitish(0, 10), 0);
}

// Runs test code from inside whichever message loop of this thread is running: ProcessMessages
// inside the search, or the message dialog's modal loop.
class Probe {
public:
    Probe() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = L"SetupTestProbe";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, L"SetupTestProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Probe() { DestroyWindow(window_); }

    // step runs at the next dispatch of any loop.
    void Once(std::function<void()> step) {
        once_ = std::move(step);
        PostMessageW(window_, WM_APP, 0, 0);
    }
    // step runs every 20 ms while a loop runs. A timer, not a message posted again and again,
    // which would keep ProcessMessages from ever running out of messages.
    void Every(std::function<void()> step) {
        repeat_ = std::move(step);
        SetTimer(window_, 1, 20, nullptr);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_APP && self->once_) std::exchange(self->once_, nullptr)();
        if (self && message == WM_TIMER && self->repeat_) self->repeat_();
        return message == WM_APP || message == WM_TIMER ? 0 : DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::function<void()> once_;
    std::function<void()> repeat_;
};

struct Look {
    std::string button1;
    bool button2Enabled;
    bool button3Enabled;
};

Look LookOf(const TForm3& form) { return {form.Button1->Caption(), form.Button2->Enabled(), form.Button3->Enabled()}; }

struct CaptionSearch {
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<CaptionSearch*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window) && *s->caption == text) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of this thread with that caption, or null.
HWND ThreadWindow(const std::wstring& caption) {
    CaptionSearch search{&caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(Windows, SearchLooksAbortAndNotFoundMessage) {
    Form3->Show();
    const Look idle = LookOf(*Form3);
    EXPECT_EQ(idle.button1, "自動検索");
    EXPECT_TRUE(idle.button2Enabled);
    EXPECT_TRUE(idle.button3Enabled);

    Probe probe;
    Look during{}, afterAbort{};
    std::string progress;
    int folderDialogs = 0;
    std::vector<std::wstring> messageTexts;

    std::set<HWND> messagesSeen;
    // Cancels a folder dialog (there must be none) and answers every message box once, so that
    // a fault ends the test instead of hanging it.
    auto dismissMessages = [&] {
        if (HWND folderDialog = ThreadWindow(L"ディレクトリの選択")) {
            ++folderDialogs;
            PostMessageW(folderDialog, WM_COMMAND, IDCANCEL, 0);
        }
        HWND message = ThreadWindow(L"情報");
        if (message && messagesSeen.insert(message).second) {
            for (HWND child = GetWindow(message, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t text[256] = {};
                GetWindowTextW(child, text, 256);
                messageTexts.push_back(text);
            }
            PostMessageW(FindWindowExW(message, nullptr, L"Button", L"中止(&A)"), BM_CLICK, 0, 0);
        }
    };
    // First dispatch: inside the search's first PumpEvents, at drive C:'s root.
    probe.Once([&] {
        during = LookOf(*Form3);
        progress = Form3->Label6->Caption();
        Form3->Button1->Click();  // 中止
        afterAbort = LookOf(*Form3);
        probe.Every(dismissMessages);
        // Clicks queued behind the abort, while the aborted walk still unwinds: held back.
        Form3->Button1->Click();
        Form3->Button2->Click();
    });

    Form3->Button1->Click();  // 自動検索: returns once the search and its message are done

    EXPECT_EQ(during.button1, "中止");
    EXPECT_FALSE(during.button2Enabled);
    EXPECT_FALSE(during.button3Enabled);
    EXPECT_EQ(progress, "検索中 C:");
    EXPECT_EQ(afterAbort.button1, "自動検索") << "the abort restores the idle look at once";
    EXPECT_TRUE(afterAbort.button2Enabled);
    EXPECT_TRUE(afterAbort.button3Enabled);
    EXPECT_EQ(messagesSeen.size(), 1u) << "a queued click started a second search";
    EXPECT_EQ(folderDialogs, 0) << "a queued click opened the manual choice";
    EXPECT_TRUE(test::Holds(messageTexts, L"ＨＤＤ上にゲームデータを発見できませんでした。"));
    EXPECT_TRUE(gamefolder::SearchStop);
    EXPECT_EQ(gamefolder::FoundFolder, "");

    const Look end = LookOf(*Form3);
    EXPECT_EQ(end.button1, "自動検索");
    EXPECT_TRUE(end.button2Enabled);
    EXPECT_TRUE(end.button3Enabled);
    EXPECT_EQ(Form3->Label6->Caption(), "検索中 C:") << "the progress line keeps the last folder";
    Form3->Hide();
}

TEST_F(Windows, ProgressLineShowsAnsiPathsAsTyped) {
    Form3->ShowProgress(Utf8ToAnsi("C:\\ソフト\\表"));
    EXPECT_EQ(Form3->Label6->Caption(), "検索中 C:\\ソフト\\表");
    EXPECT_GT(Form3->Label6->Width(), 4) << "the label grows with its text";
}

}  // namespace
}  // namespace setup
