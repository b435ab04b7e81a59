/*
 * Tests the application object on real windows: the title made from the module path, the creation
 * of forms, the message loop, and the box that reports an error leaving a handler. A test fills
 * form callbacks such as onShow and onA with lambdas, lets Run or ProcessMessages deliver posted
 * clicks to them, and checks what they recorded afterwards. The tests share one application, so
 * the fixture renews it before and after each of them. Where a box is expected, a BoxWatcher is
 * set up before the error is raised and asked for its boxes afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "WindowTestSupport.h"
#include "base/TextCodec.h"
#include "toolkit/Application.h"

namespace setup::test {
namespace {

TEST(Title, FromTheModuleName) {
    struct Case {
        const wchar_t* path;
        const wchar_t* title;
    };
    // The name runs from the last separator, of either kind, to the first dot after it, so
    // "abc.def.exe" gives "abc", ".hidden.exe" gives nothing, and the dot in "dot.dir" does not
    // count. The first letter is kept and the rest lowered: "SETUP" becomes "Setup", while "setup"
    // stays "setup".
    const Case cases[] = {
        {L"C:\\Program Files\\Game\\SETUP.exe", L"Setup"},
        {L"C:\\abc.def.exe", L"abc"},
        {L"D:\\x\\UPDATE.EXE", L"Update"},
        {L"C:\\dot.dir\\NoExtension", L"Noextension"},
        {L"Z:/unix/style/MiXeD.Exe", L"Mixed"},
        {L"C:\\ＳＥＴＵＰ.exe", L"Ｓｅｔｕｐ"},  // full-width letters are letters too
        {L"C:\\アップデート.exe", L"アップデート"},
        {L"C:\\s.exe", L"s"},
        {L"C:\\setup.EXE", L"setup"},
        {L"C:\\.hidden.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        EXPECT_EQ(TitleFromModulePath(c.path), c.title);
    }
    EXPECT_EQ(Application().Title(), L"toolkit_window_test");  // the first letter stays as it is
}

// The code-page test run names the code page it starts the program in; this shows it took effect.
TEST(CodePage, IsTheOneTheRunnerAskedFor) {
    const char* wanted = std::getenv("SETUP_EXPECT_ACP");
    if (!wanted) GTEST_SKIP() << "started by the ordinary runner";
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(wanted)));
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { FreshApplication(); }
    void TearDown() override {
        // The hook is static and may hold references to locals of a test that has ended, also when
        // an ASSERT left that test early. It has to go before another form is created.
        TTestForm::createHook = nullptr;
        FreshApplication();
        Application().ProcessMessages();
    }
};

TTestForm* gForm = nullptr;
TMissingForm* gMissing = nullptr;

TEST_F(ApplicationTest, CreateFormSetsTheVariableFirstAndTheFirstFormBecomesMain) {
    // The address 1 is a marker that is neither null nor a real form. If the hook did not run, the
    // comparison with gForm below would fail.
    TTestForm* seenInCreate = reinterpret_cast<TTestForm*>(1);
    TTestForm::createHook = [&](TTestForm& form) {
        seenInCreate = gForm;
        EXPECT_EQ(&form, gForm);
        EXPECT_NE(form.ButtonA, nullptr);  // controls are loaded before the creation handler
        EXPECT_FALSE(form.Visible());
    };
    // A failed making leaves the variable null, passes the error on, and makes no main form.
    gMissing = reinterpret_cast<TMissingForm*>(1);
    try {
        Application().CreateForm(gMissing);
        FAIL() << "no error";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "TMISSINGFORM リソースが見つかりません");
    }
    EXPECT_EQ(gMissing, nullptr);
    EXPECT_EQ(Application().MainForm(), nullptr);

    Application().CreateForm(gForm);
    ASSERT_NE(gForm, nullptr);
    EXPECT_EQ(seenInCreate, gForm);
    EXPECT_EQ(Application().MainForm(), gForm);
    EXPECT_TRUE(IsWindow(gForm->Handle()));
    // The hook expects the form being created to be gForm, which would not hold for the second
    // form.
    TTestForm::createHook = nullptr;

    TTestForm* second = nullptr;
    Application().CreateForm(second);
    EXPECT_NE(second, gForm);
    EXPECT_EQ(Application().MainForm(), gForm);
}

// A thread hook that sees every WM_SHOWWINDOW that shows a window.
std::vector<HWND> gShown;
LRESULT CALLBACK RecordShow(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // A negative code must be passed on without being looked at. A nonzero wParam means that the
    // window is being shown, zero that it is being hidden.
    if (code >= 0 && m->message == WM_SHOWWINDOW && m->wParam) gShown.push_back(m->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ApplicationTest, RunAppliesTheShowStateAfterTheShowHandler) {
    struct Case {
        int showCommand;
        bool maximised, minimised;
    };
    const Case cases[] = {
        {SW_SHOWMAXIMIZED, true, false}, {SW_SHOWMINNOACTIVE, false, true}, {SW_SHOWNORMAL, false, false},
        {SW_SHOWDEFAULT, false, false},  {SW_MINIMIZE, false, false},  // only 7 starts minimised
        {SW_HIDE, false, false},  // any other value shows normally
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCommand);
        // Every case needs its own main form and a loop that has not been terminated, so the
        // application is renewed inside the loop as well.
        FreshApplication();
        TTestForm* form = nullptr;
        Application().CreateForm(form);
        // visibleInShow starts as true and visible as false, the opposite of what is expected, so
        // a handler that did not run fails the test.
        bool visibleInShow = true, visible = false, zoomed = false, iconic = false;
        form->onShow = [&] {
            visibleInShow = form->Visible();
            form->PostClick(form->ButtonA);  // runs once the loop has started
        };
        // The state is read inside the loop, before Close, because the form is hidden by the time
        // Run returns.
        form->onA = [&] {
            visible = IsWindowVisible(form->Handle());
            zoomed = IsZoomed(form->Handle());
            iconic = IsIconic(form->Handle());
            form->Close();
        };
        // If the form does not close, the callback terminates the loop, so that a fault shows as a
        // failed test instead of a hang.
        Deadline deadline([] { Application().Terminate(); });
        Application().Run(c.showCommand);
        EXPECT_EQ(form->shows, 1);
        EXPECT_FALSE(visibleInShow);
        EXPECT_TRUE(visible);
        EXPECT_EQ(zoomed, c.maximised);
        EXPECT_EQ(iconic, c.minimised);
        EXPECT_FALSE(form->Visible());  // closing the main form ended the loop
    }
}

TEST_F(ApplicationTest, MainFormClosedInItsShowHandlerIsNeverShown) {
    TTestForm* form = nullptr;
    Application().CreateForm(form);
    form->onShow = [&] { form->Close(); };
    gShown.clear();
    // The hook goes in after CreateForm, so what it records comes from Run. It covers this thread
    // alone, which is why no module handle is needed. Looking at Visible afterwards would not do,
    // since a form shown briefly and then closed is hidden too.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, RecordShow, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    Deadline deadline([] { Application().Terminate(); });
    Application().Run(SW_SHOWNORMAL);  // returns: the loop ends without any input
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(form->shows, 1);
    EXPECT_TRUE(Application().Terminated());
    // Other windows of the thread may be shown meanwhile, so the form's own handle is counted.
    EXPECT_EQ(std::count(gShown.begin(), gShown.end(), form->Handle()), 0);
}

TEST_F(ApplicationTest, ErrorLeavingAHandlerIsShownAndTheLoopGoesOn) {
    TTestForm* form = nullptr;
    Application().CreateForm(form);
    const AnsiString path = "C:\\Games\\mg_gra3.mbl";
    bool afterThrow = false;
    // The three clicks wait in the queue in this order. C is reached, and the loop ends, only if
    // the loop survives the errors from both A and B.
    form->onShow = [&] {
        form->PostClick(form->ButtonA);  // raises: box, then the loop goes on
        form->PostClick(form->ButtonB);  // raises EAbort: no box
        form->PostClick(form->ButtonC);  // closes
    };
    form->onA = [&] {
        // The message has no period at its end; the box adds it, as the expected text below shows.
        throw Exception(FormatErrorMessage("ファイル %s を作成できません", path));  // as the engine raises it
        afterThrow = true;
    };
    form->onB = [] { throw EAbort(); };
    form->onC = [&] { form->Close(); };
    {
        BoxWatcher watcher(form->Handle());
        Deadline deadline([] { Application().Terminate(); });
        Application().Run(SW_SHOWNORMAL);
        const auto boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"toolkit_window_test");
        EXPECT_EQ(boxes[0].text, L"ファイル C:\\Games\\mg_gra3.mbl を作成できません.");
        EXPECT_FALSE(boxes[0].watchedEnabled);  // modal to the whole program
    }
    EXPECT_FALSE(afterThrow);
    EXPECT_EQ(form->clicksA, 1);
    EXPECT_EQ(form->clicksB, 1);
    EXPECT_EQ(form->clicksC, 1);
}

TEST_F(ApplicationTest, ErrorBoxRestoresEnabledStateActivationAndFocus) {
    TTestForm* form = nullptr;
    Application().CreateForm(form);
    form->Show();
    // The focus is put on a button and not on the form, so the check below fails if the box brings
    // back the activation alone.
    SetFocus(form->ButtonC->Handle());
    ASSERT_EQ(GetFocus(), form->ButtonC->Handle());
    {
        BoxWatcher watcher(form->Handle());
        // Neither message gains a period: ")" sorts below ".", and an empty text has no last
        // character to judge.
        Application().ShowException(Exception("ends in a bracket)"));
        Application().ShowException(Exception(""));
        const auto boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, L"ends in a bracket)");
        EXPECT_EQ(boxes[1].text, L"");  // an empty message gives a box with no text
        EXPECT_FALSE(boxes[0].watchedEnabled);
    }
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_EQ(GetFocus(), form->ButtonC->Handle());
}

TEST_F(ApplicationTest, ErrorInCreationOrShowHandlerIsShownAndTheFormIsStillMade) {
    // Unlike the missing resource in the first test, an error from the creation handler does not
    // leave CreateForm. It is shown, and the variable and the main form are set as usual.
    TTestForm::createHook = [](TTestForm&) { throw Exception("作成時のエラー"); };
    TTestForm* form = nullptr;
    {
        BoxWatcher watcher;
        Application().CreateForm(form);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Application().MainForm(), form);
        form->onShow = [] { throw Exception("表示時のエラー"); };
        form->Show();
        EXPECT_TRUE(form->Visible());
        const auto boxes = watcher.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, L"作成時のエラー.");
        EXPECT_EQ(boxes[1].text, L"表示時のエラー.");
    }
}

TEST_F(ApplicationTest, ProcessMessagesHandlesEverythingPendingAndNeverWaits) {
    // The form is made directly, without CreateForm, so it is not the main form and no loop runs.
    // Messages move only when ProcessMessages is called.
    TTestForm form;
    Application().ProcessMessages();  // nothing pending: returns at once
    form.onA = [&] { form.PostClick(form.ButtonC); };  // posted while pumping: handled in the same call
    form.PostClick(form.ButtonA);
    form.PostClick(form.ButtonB);
    form.PostClick(form.ButtonB);
    // The queue holds A, B, B, and handling A adds C behind them. One call must take all four,
    // giving the counts 1, 2 and 1.
    Application().ProcessMessages();
    EXPECT_EQ(form.clicksA, 1);
    EXPECT_EQ(form.clicksB, 2);
    EXPECT_EQ(form.clicksC, 1);
    MSG msg;
    // PM_NOREMOVE looks without taking: no message may be left for this thread.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

}  // namespace
}  // namespace setup::test
