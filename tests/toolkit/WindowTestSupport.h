// Test forms made from the resources of toolkit_test.rc, and a watcher that answers message boxes
// from a second thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/FormImage.h"
#include "toolkit/FormReader.h"

namespace setup::test {

// The application as a program starts with it, for the next test: the forms of the last one
// destroyed (newest first, as the application's end does), no main form, no terminate request.
inline void FreshApplication() {
    TApplication& application = Application();
    std::destroy_at(&application);
    std::construct_at(&application);
}

// Ends a loop that waits for posted input which never comes, as a test failure rather than a hang:
// after `ms` milliseconds a thread timer (dispatched by the loop under test) records a failure
// and runs `giveUp`, which must end that loop.
class Deadline {
public:
    explicit Deadline(std::function<void()> giveUp, UINT ms = 5000) {
        Current() = std::move(giveUp);
        id_ = SetTimer(nullptr, 0, ms, Fire);
    }
    ~Deadline() {
        KillTimer(nullptr, id_);
        Current() = nullptr;
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        ADD_FAILURE() << "the loop was still waiting at the deadline";
        if (Current()) Current()();
    }
    static std::function<void()>& Current() {
        static std::function<void()> giveUp;
        return giveUp;
    }
    UINT_PTR id_ = 0;
};

// TTESTFORM. Each handler runs the matching hook when one is set. The creation hook is static:
// it must be in place before the constructor runs.
class TTestForm : public TForm {
public:
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TButton* ButtonA = nullptr;
    TButton* ButtonB = nullptr;
    TButton* ButtonC = nullptr;

    static inline std::function<void(TTestForm&)> createHook;
    std::function<void()> onShow, onA, onB, onC;
    int creates = 0, shows = 0, clicksA = 0, clicksB = 0, clicksC = 0;

    TTestForm() : TForm("TTestForm") {
        Bind("Image1", Image1);
        Bind("Label1", Label1);
        Bind("ButtonA", ButtonA);
        Bind("ButtonB", ButtonB);
        Bind("ButtonC", ButtonC);
        On("FormCreate", [this] {
            ++creates;
            if (createHook) createHook(*this);
        });
        On("FormShow", [this] {
            ++shows;
            if (onShow) onShow();
        });
        On("ButtonAClick", [this] {
            ++clicksA;
            if (onA) onA();
        });
        On("ButtonBClick", [this] {
            ++clicksB;
            if (onB) onB();
        });
        On("ButtonCClick", [this] {
            ++clicksC;
            if (onC) onC();
        });
        Load();
    }

    // Queues a click of the button as the button itself reports one.
    void PostClick(TButton* button) const {
        PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button->Handle()), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->Handle()));
    }
};

// TTESTDIALOG: a bsDialog frame sized by its client area.
class TTestDialog : public TForm {
public:
    TButton* Button1 = nullptr;
    std::function<void()> onClick;
    explicit TTestDialog(TFormWindow made = TFormWindow::AtLoad) : TForm("TTestDialog") {
        Bind("Button1", Button1);
        On("Button1Click", [this] {
            if (onClick) onClick();
        });
        Load(made);
    }
};

// The same dialog, asking to wait for its first showing, as the destination dialog does.
class TShownLaterDialog : public TTestDialog {
public:
    TShownLaterDialog() : TTestDialog(TFormWindow::WhenShown) {}
};

// A form whose description is given as text, for the loader's refusals: the text goes the way the
// build sends a description, into a form image, and the form loads that.
class TTextForm : public TForm {
public:
    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    TTextForm() : TForm("TTextForm") {
        Bind("Button1", Button1);
        Bind("Label1", Label1);
        On("Button1Click", [] {});
    }
    void LoadText(const std::string& text, TFormWindow made = TFormWindow::AtLoad) {
        const std::string source = "TTEXTFORM";
        LoadFromImage(
            forms::EncodeFormImage(forms::ReadFormSpec(forms::ParseFormDescription(text, source), source), source),
            source, made);
    }
};

// A form without a description resource.
class TMissingForm : public TForm {
public:
    TMissingForm() : TForm("TMissingForm") { Load(); }
};

// Watches for message boxes (dialog-class windows) of the test's thread, records what each shows
// and whether `watched` was enabled meanwhile, and presses OK.
class BoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        bool watchedEnabled = true;
    };

    explicit BoxWatcher(HWND watched = nullptr)
        : thread_(GetCurrentThreadId()), watched_(watched), worker_([this] { Watch(); }) {}
    ~BoxWatcher() {
        stop_ = true;
        worker_.join();
    }
    std::vector<Box> Boxes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }

private:
    void Watch();  // WindowTestSupport_win.cpp

    DWORD thread_;
    HWND watched_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Box> boxes_;
    std::thread worker_;
};

}  // namespace setup::test
