// The message dialog, shown for real under Wine and answered by a scripted user.
#include <gtest/gtest.h>

#include "tests/dialogs/User.h"
#include "toolkit/MessageDialog.h"

namespace setup {
namespace {

using test::ButtonOf;
using test::Children;
using test::Text;
using test::Texts;
using test::User;

// Shows real message dialogs and checks which result each way of answering gives, how each kind of
// message looks, and how another window of the program fares meanwhile. The first two are driven
// by tables, one test for each row. MessageDlg blocks until it is answered, so a User script is
// started before it, finds the dialog by its caption, acts or records, and waits for it to close.
// Recorded values are judged only after the User's block has ended.
constexpr auto Information = MsgDlgType::Information;
constexpr auto Confirmation = MsgDlgType::Confirmation;

// Anything but Information counts as a confirmation here. Scripts look for the window by this
// caption, so a further type needs its own branch.
std::wstring CaptionOf(MsgDlgType type) { return type == Information ? L"情報" : L"確認"; }

// How the user answers.
enum class Answer { Enter, Esc, AltA, AltY, AltN, ClickFirst, ClickLast, TabThenEnter, CloseBox };

// One row of the answer table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct AnswerCase {
    const char* name;
    MsgDlgType type;
    MsgDlgButtons buttons;
    Answer answer;
    ModalResult expected;
};

class MessageDlgAnswers : public ::testing::TestWithParam<AnswerCase> {
protected:
    // A dialog that the script leaves unanswered would otherwise block the test for good.
    test::Watchdog watchdog_;
};

TEST_P(MessageDlgAnswers, ReturnTheButtonThatAnswered) {
    const AnswerCase c = GetParam();
    // No row expects None, so a result that was never assigned cannot pass.
    ModalResult result = ModalResult::None;
    {
        User user([&](User& u) {
            HWND dialog = u.WaitForDialog(CaptionOf(c.type));
            // The order of the child windows is relied on below: Yes is first and No is last. With
            // a single button, both ends are the same one.
            const std::vector<HWND> buttons = Children(dialog, L"Button");
            switch (c.answer) {
            case Answer::Enter:
                u.Key(VK_RETURN);
                break;
            case Answer::Esc:
                u.Key(VK_ESCAPE);
                break;
            case Answer::AltA:
                u.AltKey('a');
                break;
            case Answer::AltY:
                u.AltKey('y');
                break;
            case Answer::AltN:
                u.AltKey('n');
                break;
            case Answer::ClickFirst:
                u.Click(buttons.front());
                break;
            case Answer::ClickLast:
                u.Click(buttons.back());
                break;
            case Answer::TabThenEnter:
                u.Key(VK_TAB);
                // Enter presses the button that has the focus. Sent before Tab has taken effect,
                // it would still answer Yes.
                u.WaitFor([&] { return u.Focus() == buttons.back(); }, "the focus on the last button");
                u.Key(VK_RETURN);
                break;
            case Answer::CloseBox:
                // The command that the title bar's close box produces.
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            }
            u.WaitUntilClosed(dialog);
        });
        result = MessageDlg("テスト", c.type, c.buttons);
    }
    // Compared as numbers, so that a mismatch prints readable values.
    EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.expected));
}

// Enter gives the first button. Esc and the close box give the only button there is, even Abort,
// but No when there are two; a caller can therefore treat a dismissed question as a refusal.
const AnswerCase kAnswers[] = {
    {"OkEnter", Information, MsgDlgButtons::Ok, Answer::Enter, ModalResult::Ok},
    {"OkEsc", Information, MsgDlgButtons::Ok, Answer::Esc, ModalResult::Ok},
    {"OkClick", Information, MsgDlgButtons::Ok, Answer::ClickFirst, ModalResult::Ok},
    {"OkCloseBox", Information, MsgDlgButtons::Ok, Answer::CloseBox, ModalResult::Ok},
    {"AbortAltA", Information, MsgDlgButtons::Abort, Answer::AltA, ModalResult::Abort},
    {"AbortEnter", Information, MsgDlgButtons::Abort, Answer::Enter, ModalResult::Abort},
    {"AbortEsc", Information, MsgDlgButtons::Abort, Answer::Esc, ModalResult::Abort},
    {"YesNoEnterIsYes", Confirmation, MsgDlgButtons::YesNo, Answer::Enter, ModalResult::Yes},
    {"YesNoEscIsNo", Confirmation, MsgDlgButtons::YesNo, Answer::Esc, ModalResult::No},
    {"YesNoAltY", Confirmation, MsgDlgButtons::YesNo, Answer::AltY, ModalResult::Yes},
    {"YesNoAltN", Confirmation, MsgDlgButtons::YesNo, Answer::AltN, ModalResult::No},
    {"YesNoClickNo", Confirmation, MsgDlgButtons::YesNo, Answer::ClickLast, ModalResult::No},
    {"YesNoTabMovesEnterToNo", Confirmation, MsgDlgButtons::YesNo, Answer::TabThenEnter, ModalResult::No},
    {"YesNoCloseBoxIsNo", Confirmation, MsgDlgButtons::YesNo, Answer::CloseBox, ModalResult::No},
};

// Names each test after its row, so a failure report shows "OkEsc" and not a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, MessageDlgAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& p) { return std::string(p.param.name); });

// One row of the appearance table. The caption serves twice, to find the window and as the
// expected text; the icon is a system icon's identifier, not a handle.
struct LookCase {
    const char* name;
    MsgDlgType type;
    MsgDlgButtons buttons;
    const char* textUtf8;
    std::wstring caption;
    LPCSTR icon;
    std::vector<std::wstring> buttonCaptions;
    std::wstring defaultButton;
};

class MessageDlgLooks : public ::testing::TestWithParam<LookCase> {
protected:
    test::Watchdog watchdog_;
};

// What the user sees, read from the window while it is open.
struct Seen {
    // Copies, not references to the window: the expectations run when the dialog no longer exists.
    std::wstring caption;
    std::vector<std::wstring> buttons;
    std::wstring defaultButton;
    std::vector<std::wstring> texts;  // static controls: the icon's (empty) and the message
    HICON icon = nullptr;
    LOGFONTW font{};
    // The window rectangle is in screen coordinates, the other two in the dialog's client
    // coordinates, so only those two may be compared with each other.
    RECT window{}, client{}, textRect{};
    int textNeedsWidth = 0, textNeedsHeight = 0;
    int charset = -1;  // of the face the font mapper picked
};

// Collects everything in one pass and must be called while the dialog is open, since each value is
// asked of a live window.
Seen Look(HWND dialog) {
    Seen seen;
    seen.caption = Text(dialog);
    const std::vector<HWND> buttons = Children(dialog, L"Button");
    seen.buttons = Texts(buttons);
    // A push button reports through its dialog code whether Enter would press it. The string stays
    // empty if none does.
    for (HWND b : buttons)
        if (SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) seen.defaultButton = Text(b);
    const std::vector<HWND> statics = Children(dialog, L"Static");
    seen.texts = Texts(statics);
    // A text control answers with a null icon, so only the icon's control sets the field.
    for (HWND s : statics) {
        if (HICON icon = reinterpret_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0))) seen.icon = icon;
    }
    // The message is the last static control, after the icon's.
    HWND text = statics.back();
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof seen.font, &seen.font);
    GetWindowRect(dialog, &seen.window);
    GetClientRect(dialog, &seen.client);
    GetWindowRect(text, &seen.textRect);
    // A RECT is two points laid end to end, so a count of 2 converts both corners from screen to
    // client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&seen.textRect), 2);

    // The room the message needs in its own font at the width it was given, measured apart from
    // the dialog's code: a clipped text would need more.
    const std::wstring message = Text(text);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // The width is fixed to the control's own and the height starts at 0; DT_CALCRECT draws
    // nothing and fills in the space needed. If the text wraps to two lines of 12 pixels, bottom
    // becomes 24, and a control only 12 high fails the check. A word wider than the control makes
    // right grow beyond the given width.
    RECT need{0, 0, seen.textRect.right - seen.textRect.left, 0};
    // DT_NOPREFIX counts an "&" as an ordinary character and not as a mnemonic mark.
    DrawTextW(dc, message.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // Asked while the font is still selected, because the answer describes the face the device
    // context really uses.
    seen.charset = GetTextCharset(dc);
    // The old font goes back before the context is released, so the dialog's font does not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    seen.textNeedsWidth = need.right;
    seen.textNeedsHeight = need.bottom;
    return seen;
}

TEST_P(MessageDlgLooks, CaptionIconButtonsTextAndPlace) {
    const LookCase c = GetParam();
    Seen seen;
    {
        User user([&](User& u) {
            HWND dialog = u.WaitForDialog(c.caption);
            seen = Look(dialog);
            // Escape closes the dialog for every button set in the table, and the result is of no
            // interest here.
            u.Key(VK_ESCAPE);
            u.WaitUntilClosed(dialog);
        });
        MessageDlg(c.textUtf8, c.type, c.buttons);
    }
    EXPECT_EQ(test::Utf8(seen.caption), test::Utf8(c.caption));
    // Fatal, because the loop below indexes both lists.
    ASSERT_EQ(seen.buttons.size(), c.buttonCaptions.size());
    for (std::size_t i = 0; i < c.buttonCaptions.size(); ++i)
        EXPECT_EQ(test::Utf8(seen.buttons[i]), test::Utf8(c.buttonCaptions[i]));
    EXPECT_EQ(test::Utf8(seen.defaultButton), test::Utf8(c.defaultButton));
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_EQ(test::Utf8(seen.texts.back()), c.textUtf8);
    // System icons are shared: loading the same identifier again gives the same handle, so
    // comparing handles is enough.
    EXPECT_EQ(seen.icon, LoadIconA(nullptr, c.icon));

    EXPECT_EQ(test::Utf8(seen.font.lfFaceName), "ＭＳ Ｐゴシック");
    // A negative height is that of the characters without internal leading: 12 pixels, where +12
    // would mean the whole cell.
    EXPECT_EQ(seen.font.lfHeight, -12);
    // A face with Japanese glyphs, whatever the ANSI code page: with the Latin default the
    // message would be drawn as boxes.
    EXPECT_EQ(seen.charset, SHIFTJIS_CHARSET);

    // The whole message fits: its control is as large as the text needs and lies inside the window.
    EXPECT_GT(seen.textNeedsWidth, 0);
    EXPECT_GE(seen.textRect.right - seen.textRect.left, seen.textNeedsWidth);
    EXPECT_GE(seen.textRect.bottom - seen.textRect.top, seen.textNeedsHeight);
    EXPECT_LE(seen.textRect.right, seen.client.right);
    EXPECT_GE(seen.textRect.left, 0);

    // Centred on the primary screen, halves truncated.
    const int width = seen.window.right - seen.window.left, height = seen.window.bottom - seen.window.top;
    // On a screen 1024 wide, a dialog of 301 belongs at (1024 - 301) / 2 = 361, the half dropped.
    EXPECT_EQ(seen.window.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(seen.window.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

// Covers each button set and both icons. The last row has a long first line and a line break, so
// the dialog must grow in width and leave room for a second line.
const LookCase kLooks[] = {
    {"UpdateDone",
     Information,
     MsgDlgButtons::Ok,
     "アップデート完了しました",
     L"情報",
     IDI_INFORMATION,
     {L"OK"},
     L"OK"},
    {"NotFound",
     Information,
     MsgDlgButtons::Abort,
     "ＨＤＤ上にゲームデータを発見できませんでした。",
     L"情報",
     IDI_INFORMATION,
     {L"中止(&A)"},
     L"中止(&A)"},
    {"CreateFolder",
     Confirmation,
     MsgDlgButtons::YesNo,
     "指定されたディレクトリが存在しません。作成しますか？",
     L"確認",
     IDI_QUESTION,
     {L"はい(&Y)", L"いいえ(&N)"},
     L"はい(&Y)"},
    {"LongTwoLines",
     Information,
     MsgDlgButtons::Ok,
     "一行目はかなり長い文章で、ダイアログはその幅に合わせて広がらなければなりません。一行目はかなり長い文章です。\n二"
     "行目",
     L"情報",
     IDI_INFORMATION,
     {L"OK"},
     L"OK"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageDlgLooks, ::testing::ValuesIn(kLooks),
                         [](const auto& p) { return std::string(p.param.name); });

// A window of the program that is open when the message comes up.
class MainWindow {
public:
    // The default window procedure is enough: the window only has to exist, be enabled or
    // disabled, and hold the activation.
    MainWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DialogsTestMain";
        RegisterClassW(&wc);
        handle_ = CreateWindowExW(0, wc.lpszClassName, L"main", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        ShowWindow(handle_, SW_SHOWNORMAL);
        // The window must be the active one when the message comes up, since the test expects the
        // dialog to take it as its owner.
        SetActiveWindow(handle_);
    }
    // Windows lets only the thread that created a window destroy it, so this object has to end on
    // the test's own thread.
    ~MainWindow() { DestroyWindow(handle_); }
    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

TEST(MessageDlgModality, OtherWindowsWaitAndGetTheActivationBack) {
    test::Watchdog watchdog;
    MainWindow main;
    // The activation can be given back only if the window had it to begin with, so the test stops
    // here if it did not.
    ASSERT_EQ(GetActiveWindow(), main.Handle());
    // Starts with the failing value; only the script's look at the disabled window can clear it.
    bool mainEnabledMeanwhile = true;
    HWND owner = nullptr;
    {
        User user([&](User& u) {
            HWND dialog = u.WaitForDialog(L"情報");
            mainEnabledMeanwhile = IsWindowEnabled(main.Handle()) != FALSE;
            // Must be read while the dialog exists, as the owner cannot be asked of a closed
            // window.
            owner = GetWindow(dialog, GW_OWNER);
            u.Key(VK_RETURN);
            u.WaitUntilClosed(dialog);
        });
        MessageDlg("テスト", Information, MsgDlgButtons::Ok);
    }
    EXPECT_FALSE(mainEnabledMeanwhile);
    EXPECT_EQ(owner, main.Handle()) << "the message stays above the window it speaks for";
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    // GetActiveWindow reports the calling thread's active window, so it is asked here, on the
    // thread that owns the window, and not in the script.
    EXPECT_EQ(GetActiveWindow(), main.Handle());
}

}  // namespace
}  // namespace setup
