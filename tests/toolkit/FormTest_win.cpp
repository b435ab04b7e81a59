#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "base/Exception.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"
#include "toolkit/FormDescription.h"

namespace setup::test {
namespace {

// Asks the window itself, so the result can be compared with the caption the form object reports.
// Texts longer than 255 characters are cut, and a window without text gives an empty string.
std::wstring Text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

class FormTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreshApplication();
        Application().ProcessMessages();
    }
};

TEST_F(FormTest, LoadsGeometryCaptionsAndFontFromItsResource) {
    TTestForm form;
    EXPECT_EQ(form.Name(), "TestForm");
    EXPECT_EQ(form.creates, 1);
    EXPECT_FALSE(form.Visible());  // Visible defaults to False
    EXPECT_EQ(Text(form.Handle()), L"テスト『窓』");
    EXPECT_EQ(form.Caption(), "テスト『窓』");
    EXPECT_EQ(form.Left(), 100);
    EXPECT_EQ(form.Top(), 50);
    EXPECT_EQ(form.Width(), 300);  // outer size, frame and title bar included
    EXPECT_EQ(form.Height(), 200);
    // The description gives the outer size, so the client area has to be smaller by the frame and
    // title bar.
    EXPECT_LT(form.ClientWidth(), 300);
    EXPECT_LT(form.ClientHeight(), 200);
    EXPECT_EQ(form.Color(), clBtnFace);
    const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is several style bits together, so the masked value is compared with the
    // whole; a test for non-zero would pass with just one of them set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);  // bsSizeable by default

    EXPECT_EQ(form.ButtonA->Left(), 8);
    EXPECT_EQ(form.ButtonA->Top(), 100);
    EXPECT_EQ(form.ButtonA->Width(), 80);
    EXPECT_EQ(form.ButtonA->Height(), 25);
    EXPECT_EQ(Text(form.ButtonB->Handle()), L"ボタンＢ");
    EXPECT_EQ(form.ButtonB->Caption(), "ボタンＢ");
    EXPECT_EQ(form.Image1->Width(), 64);
    EXPECT_EQ(form.Image1->Height(), 40);
    EXPECT_EQ(form.Image1->Picture(), nullptr);  // made on first canvas access

    for (const auto& control : form.Controls()) {
        if (control.get() == form.Image1) continue;  // draws its picture, no text
        SCOPED_TRACE(control->Name());
        auto font = reinterpret_cast<HFONT>(SendMessageW(control->Handle(), WM_GETFONT, 0, 0));
        // WM_GETFONT returns null for a control that was never given a font and draws with the
        // system one.
        ASSERT_NE(font, nullptr);
        LOGFONTW lf{};
        GetObjectW(font, sizeof(lf), &lf);
        // A negative height asks for the height of the characters without the cell's internal
        // leading. At 96 dpi, 12 pixels are 9 points: 12 x 72 / 96.
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_STREQ(lf.lfFaceName, L"ＭＳ Ｐゴシック");
    }
    // Every form shows the application's icon, MAINICON.
    EXPECT_NE(Application().Icon(), nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(form.Handle(), GCLP_HICON)), Application().Icon());
    // Its title bar shows MAINICON at the small icon size.
    const HICON smallIcon = Application().SmallIcon();
    ASSERT_NE(smallIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(form.Handle(), GCLP_HICONSM)), smallIcon);
    ICONINFO info{};
    // GetIconInfo hands over copies of the icon's bitmaps, which the caller has to delete, as is
    // done below. The colour bitmap is null for a black-and-white icon, hence the test before
    // deleting it.
    ASSERT_TRUE(GetIconInfo(smallIcon, &info));
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Only the width is compared: the mask of a black-and-white icon holds two images on top of
    // each other and is twice as high.
    EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXSMICON));
}

TEST_F(FormTest, DialogFrameIsSizedByItsClientArea) {
    TTestDialog dialog;
    EXPECT_EQ(dialog.ClientWidth(), 418);
    EXPECT_EQ(dialog.ClientHeight(), 169);
    // Here the client size is the given one and the window grows around it, the opposite of
    // TTestForm, whose outer size is fixed.
    EXPECT_GT(dialog.Width(), 418);
    const LONG style = GetWindowLongW(dialog.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);  // the close box
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
}

TEST_F(FormTest, TabOrderFollowsTabOrderNotCreationOrder) {
    TTestForm form;
    const auto list = form.TabOrderList();
    // The form also has a label and an image, but neither takes part in the tab order, so three
    // entries remain.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], form.ButtonA);
    EXPECT_EQ(list[1], form.ButtonC);
    EXPECT_EQ(list[2], form.ButtonB);
    // The dialog manager's Tab walk, as the user meets it.
    HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
    EXPECT_EQ(first, form.ButtonA->Handle());
    HWND second = GetNextDlgTabItem(form.Handle(), first, FALSE);
    EXPECT_EQ(second, form.ButtonC->Handle());
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), second, FALSE), form.ButtonB->Handle());
}

TEST_F(FormTest, ShowRunsTheShowHandlerBeforeTheWindowIsVisibleAndFocusesTheFirstButton) {
    TTestForm form;
    // Starts as true, so the test also fails if the show handler never runs.
    bool visibleInShow = true;
    form.onShow = [&] { visibleInShow = IsWindowVisible(form.Handle()) != FALSE; };
    form.Show();
    EXPECT_EQ(form.shows, 1);
    EXPECT_FALSE(visibleInShow);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(GetFocus(), form.ButtonA->Handle());
    // A real click reaches the handler.
    SendMessageW(form.ButtonC->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.clicksC, 1);
    // A disabled button takes no click.
    form.ButtonC->SetEnabled(false);
    EXPECT_FALSE(form.ButtonC->Enabled());
    // This click only goes into the queue, so the messages must be processed before the unchanged
    // count means anything.
    form.PostClick(form.ButtonC);
    Application().ProcessMessages();
    EXPECT_EQ(form.clicksC, 1);
}

// What each property means is checked by the portable reader (FormSpecTest.cpp); here, that the
// members and handlers a form registers are the ones the reader checks against, and that a refused
// description makes no window.
TEST_F(FormTest, LoaderChecksTheRegisteredMembersAndHandlers) {
    const std::string head = "object TextForm: TTextForm\n";
    const std::string controls =
        "  object Button1: TButton\n  end\n"
        "  object Label1: TLabel\n  end\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {head + controls + "  object Button2: TButton\n  end\nend\n",
         "TTEXTFORM(6): no member bound to control Button2"},
        {head + "  object Button1: TButton\n  end\nend\n",
         "TTEXTFORM(1): member Label1 is bound but the description has no such control"},
        {head + "  object Button1: TButton\n    OnClick = Button9Click\n  end\nend\n",
         "TTEXTFORM(3): no handler 'Button9Click' registered for OnClick"},
        {head + "  object Button1: TLabel\n  end\nend\n",
         "TTEXTFORM(2): control Button1 is a TLabel, its member is not"},
        {"object TextForm: TOther\n" + controls + "end\n",
         "TTEXTFORM(1): the description is of class TOther, not TTextForm"},
        {head + "  Left = 'x\n" + controls + "end\n", "TTEXTFORM(2): unterminated string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextForm form;
        try {
            form.LoadText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(form.Handle(), nullptr);
    }
    TTextForm good;
    good.LoadText(head + controls + "end\n");
    EXPECT_NE(good.Button1, nullptr);
    EXPECT_NE(good.Label1, nullptr);
    EXPECT_FALSE(good.Visible());
    TTextForm shown;
    shown.LoadText(head + "  Visible = True\n" + controls + "end\n");
    EXPECT_TRUE(shown.Visible());

    // A form that waits for its first showing has nothing that needs its window at once.
    for (const char* needsWindow : {"  OnCreate = Button1Click\n", "  Visible = True\n"}) {
        SCOPED_TRACE(needsWindow);
        TTextForm waiting;
        try {
            waiting.LoadText(head + needsWindow + controls + "end\n", TFormWindow::WhenShown);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      "TTEXTFORM(1): TTextForm waits for its first showing: no OnCreate, no Visible = True");
        }
        EXPECT_EQ(waiting.Handle(), nullptr);
    }
}

// The screen of the test prefix has 96 dpi: a description designed at another density is
// scaled to it (nearest pixel, halves away from zero), unless it says Scaled = False.
TEST_F(FormTest, LoaderScalesFromTheDesignDensityToTheScreen) {
    // The expected numbers hold only on a 96 dpi screen, so the test stops here on another one.
    ASSERT_EQ(Screen().PixelsPerInch(), 96);
    struct Case {
        const char* settings;
        // Designed: Left and Top 5, Width 75, Font.Height -12, client area 401 x 299.
        int left, width, font, clientWidth, clientHeight;
    };
    // The factor is 96 divided by the design density: 48 doubles the sizes and 192 halves them, so
    // a width of 75 becomes 150 or 38 and a font height of -12 becomes -24 or -6. The row with
    // Scaled = False keeps the designed numbers although its density differs.
    const Case cases[] = {
        {"", 5, 75, -12, 401, 299},
        {"  PixelsPerInch = 96\n", 5, 75, -12, 401, 299},
        {"  PixelsPerInch = 48\n", 10, 150, -24, 802, 598},
        {"  Scaled = True\n  PixelsPerInch = 192\n", 3, 38, -6, 201, 150},  // 2.5, 37.5, 200.5, 149.5 go up
        {"  Scaled = False\n  PixelsPerInch = 48\n", 5, 75, -12, 401, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TTextForm form;
        form.LoadText(std::string("object TextForm: TTextForm\n") + c.settings +
                      "  ClientWidth = 401\n  ClientHeight = 299\n  Font.Height = -12\n"
                      "  object Button1: TButton\n    Left = 5\n    Top = 5\n    Width = 75\n    Height = 25\n  end\n"
                      "  object Label1: TLabel\n  end\nend\n");
        EXPECT_EQ(form.Button1->Left(), c.left);
        EXPECT_EQ(form.Button1->Top(), c.left);
        EXPECT_EQ(form.Button1->Width(), c.width);
        EXPECT_EQ(form.Font().Height, c.font);
        EXPECT_EQ(form.ClientWidth(), c.clientWidth);
        EXPECT_EQ(form.ClientHeight(), c.clientHeight);
        // Sizes computed by the program must come out like those in the description, or controls
        // placed by code would not line up with loaded ones.
        EXPECT_EQ(form.ScaleDesigned(75), c.width);
    }
}

TEST_F(FormTest, LabelSizesItselfToItsTextAndRepaintsAtOnce) {
    TTestForm form;
    TLabel& label = *form.Label1;
    // Remembered for the check below that clearing the caption shrinks the label back to exactly
    // this width, so it follows the text both ways.
    const int spaceWidth = label.Width();  // empty caption: the size of one space
    EXPECT_GT(spaceWidth, 0);
    EXPECT_LT(spaceWidth, 12);
    const int lineHeight = label.Height();
    EXPECT_GE(lineHeight, 12);
    label.SetCaption("検索中 C:\\Program Files\\とても長いフォルダの名前");
    EXPECT_EQ(label.Caption(), "検索中 C:\\Program Files\\とても長いフォルダの名前");
    EXPECT_GT(label.Width(), 200);  // one line, however long
    EXPECT_EQ(label.Height(), lineHeight);
    EXPECT_EQ(label.Left(), 8);
    label.SetCaption("");
    EXPECT_EQ(label.Width(), spaceWidth);

    // Windows gathers no update area for a hidden window, so the form must be shown before a
    // pending repaint can be observed.
    form.Show();
    label.SetCaption("検索中 D:\\");
    EXPECT_TRUE(GetUpdateRect(label.Handle(), nullptr, FALSE));
    label.Repaint();
    EXPECT_FALSE(GetUpdateRect(label.Handle(), nullptr, FALSE));  // painted, not waiting for the loop
}

// Modal forms: a close request is remembered and carried out once the running handler returns.
TEST_F(FormTest, CloseDuringAHandlerEndsTheModalLoopAfterTheHandler) {
    TTestForm owner;
    owner.Show();
    // Showing a form focuses its first button, ButtonA. Moving the focus to ButtonC makes the last
    // checks meaningful: it has to return to where it was, not to the default.
    SetFocus(owner.ButtonC->Handle());
    TTestForm modal;
    // Both start at the opposite of what is expected, so a handler that never runs fails the test.
    bool ownerEnabledDuring = true, stillShownAfterClose = false;
    std::optional<ModalResult> resultInHandler;
    // ShowModal does not return until the form closes, so the click is queued from the show
    // handler and handled by the modal loop.
    modal.onShow = [&] { modal.PostClick(modal.ButtonA); };
    modal.onA = [&] {
        ownerEnabledDuring = IsWindowEnabled(owner.Handle()) != FALSE;
        modal.Close();
        // Read straight after Close, which must have recorded Cancel at once although the form is
        // still open.
        resultInHandler = modal.ModalResult();
        // Queued after the close request and delivered by the pump on the next line. That clicksB
        // reaches 1 shows the form still handles input until the outer handler returns.
        modal.PostClick(modal.ButtonB);
        Application().ProcessMessages();  // the loop does not end inside the handler
        stillShownAfterClose = modal.Visible();
    };
    // If this callback runs, ShowModal returns Abort and the expectation fails, where the test
    // would otherwise hang. It has to be set up before ShowModal, which blocks.
    Deadline deadline([&] { modal.SetModalResult(ModalResult::Abort); });
    EXPECT_EQ(modal.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(resultInHandler, ModalResult::Cancel);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_EQ(modal.clicksB, 1);
    EXPECT_FALSE(modal.Visible());
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_EQ(GetActiveWindow(), owner.Handle());
    EXPECT_EQ(GetFocus(), owner.ButtonC->Handle());
    EXPECT_TRUE(owner.Visible());  // closing a modal form closes only that form
}

TEST_F(FormTest, CloseBoxDuringAPumpingHandlerIsCarriedOutWhenItReturns) {
    TTestForm modal;
    int pumpsAfterClose = 0;
    modal.onShow = [&] { modal.PostClick(modal.ButtonA); };
    modal.onA = [&] {
        // Posted, so the first of the three pumps below delivers it. The result is Cancel from
        // then on, and all three passes count it.
        PostMessageW(modal.Handle(), WM_CLOSE, 0, 0);  // the close box, while a long job pumps
        for (int i = 0; i < 3; ++i) {
            Application().ProcessMessages();
            if (modal.ModalResult() == ModalResult::Cancel) ++pumpsAfterClose;
        }
    };
    Deadline deadline([&] { modal.SetModalResult(ModalResult::Abort); });
    EXPECT_EQ(modal.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(pumpsAfterClose, 3);  // the job ran to its end
    // Shown again: the show handler runs again and the result starts afresh.
    modal.onShow = [&] { modal.PostClick(modal.ButtonB); };
    modal.onB = [&] { modal.SetModalResult(ModalResult::Ok); };
    EXPECT_EQ(modal.ShowModal(), ModalResult::Ok);
    EXPECT_EQ(modal.shows, 2);
}

TEST_F(FormTest, EscDoesNothingAndEnterPressesTheFocusedButton) {
    TTestForm modal;
    std::optional<ModalResult> resultAtEnter;
    // Posted messages keep their order, so Esc is dealt with before Enter. The result seen by the
    // ButtonA handler is then the state that Esc left behind.
    modal.onShow = [&] {
        // Keys go to the focused control, which is the first button in tab order once shown.
        HWND target = modal.ButtonA->Handle();
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0);
        PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(target, WM_KEYUP, VK_RETURN, 0);
    };
    modal.onA = [&] {
        resultAtEnter = modal.ModalResult();
        modal.SetModalResult(ModalResult::Ok);
    };
    Deadline deadline([&] { modal.SetModalResult(ModalResult::Abort); });
    EXPECT_EQ(modal.ShowModal(), ModalResult::Ok);
    EXPECT_EQ(resultAtEnter, ModalResult::None);  // Esc had not closed the form
    EXPECT_EQ(modal.clicksA, 1);
}

BOOL CALLBACK CountForm(HWND window, LPARAM counter) {
    // The counter arrives as a pointer packed in the parameter. Windows that are not forms are
    // passed over, and returning TRUE keeps the enumeration going.
    if (TForm::FromHandle(window)) ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// The windows of forms on this thread, hidden or not.
int FormWindows() {
    int count = 0;
    // Only top-level windows are enumerated, so buttons and labels are not visited.
    EnumThreadWindows(GetCurrentThreadId(), CountForm, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The dialog that waits, so that its window is made when the recording override is in place.
class TRecordingDialog : public TShownLaterDialog {
public:
    std::vector<UINT> messages;

protected:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back(message);
        return TShownLaterDialog::WindowMessage(message, wParam, lParam);
    }
};

TEST_F(FormTest, TheFormHasEveryMessageOfItsWindowFromItsCreationOn) {
    TRecordingDialog dialog;
    dialog.HandleNeeded();
    ASSERT_FALSE(dialog.messages.empty());
    EXPECT_EQ(dialog.messages.front(), static_cast<UINT>(WM_NCCREATE));
    const auto seen = [&](UINT message) {
        return std::find(dialog.messages.begin(), dialog.messages.end(), message) != dialog.messages.end();
    };
    EXPECT_TRUE(seen(WM_CREATE));
    EXPECT_TRUE(seen(WM_NCCALCSIZE));  // the frame, sized while the window is made
    // Its controls' clicks come through the same procedure.
    int clicks = 0;
    dialog.onClick = [&] { ++clicks; };
    SendMessageW(dialog.Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
}

// One accessor finds a window's object: a form and its image give themselves back; a system
// control gives none, whatever its user data holds.
TEST_F(FormTest, AWindowOfOurClassesGivesItsObjectAndNoOtherWindowDoes) {
    TTestForm form;
    EXPECT_EQ(TWindowObject::FromHandle(form.Handle()), &form);
    EXPECT_EQ(TForm::FromHandle(form.Handle()), &form);
    EXPECT_EQ(TWindowObject::FromHandle(form.Image1->Handle()), form.Image1);
    EXPECT_EQ(TForm::FromHandle(form.Image1->Handle()), nullptr) << "an image is no form";
    HWND button = form.ButtonA->Handle();
    SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form));
    EXPECT_EQ(TWindowObject::FromHandle(button), nullptr);
    EXPECT_EQ(TForm::FromHandle(button), nullptr);
    EXPECT_EQ(TWindowObject::FromHandle(nullptr), nullptr);
}

// Whether a form waits is its class's choice: being the main form or not changes nothing.
TEST_F(FormTest, AFormThatWaitsGetsItsWindowAtItsFirstShowingAnyOtherAtOnce) {
    TShownLaterDialog* waiting = nullptr;
    Application().CreateForm(waiting);
    ASSERT_EQ(Application().MainForm(), waiting);
    EXPECT_EQ(waiting->Handle(), nullptr) << "no window before it is needed";
    EXPECT_EQ(waiting->Button1, nullptr) << "nor controls";
    EXPECT_FALSE(waiting->Visible());
    EXPECT_EQ(waiting->BorderStyle(), TFormBorderStyle::bsDialog) << "its settings are loaded";

    std::optional<bool> controlsAtCreation;
    TTestForm::createHook = [&](TTestForm& form) { controlsAtCreation = form.Label1 != nullptr; };
    TTestForm* withHandler = nullptr;
    Application().CreateForm(withHandler);
    TTestForm::createHook = nullptr;
    EXPECT_EQ(controlsAtCreation, true) << "a creation handler sees the controls";
    TTestDialog* atOnce = nullptr;
    Application().CreateForm(atOnce);
    EXPECT_NE(atOnce->Button1, nullptr) << "a form that does not wait is made with its controls";
    EXPECT_EQ(FormWindows(), 2);

    waiting->HandleNeeded();
    ASSERT_NE(waiting->Button1, nullptr);
    EXPECT_EQ(waiting->ClientWidth(), 418);
    EXPECT_EQ(Text(waiting->Button1->Handle()), L"自動検索");
    waiting->HandleNeeded();
    EXPECT_EQ(FormWindows(), 3) << "once";

    TShownLaterDialog* shown = nullptr;
    Application().CreateForm(shown);
    shown->Show();
    EXPECT_TRUE(shown->Visible());
    ASSERT_NE(shown->Button1, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown->Button1->Handle()));
}

TEST_F(FormTest, ClosingAFormHidesItAndClosingTheMainFormTerminates) {
    TTestForm* mainForm = nullptr;
    // The first form created becomes the main form, so the order of the two CreateForm calls
    // decides which close ends the program.
    Application().CreateForm(mainForm);
    TTestForm* other = nullptr;
    Application().CreateForm(other);
    other->Show();
    other->Close();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(Application().Terminated());
    mainForm->Show();
    // Sent, so the close has been carried out when the call returns and the flag can be read
    // without pumping messages.
    SendMessageW(mainForm->Handle(), WM_CLOSE, 0, 0);  // the close box
    EXPECT_TRUE(Application().Terminated());
}

}  // namespace
}  // namespace setup::test
