// The application object: one per process, reached by Application(). It owns the forms made with
// CreateForm, runs the message loop, and shows errors that leave event handlers in the standard
// error box.
//
// Event conventions, for every form and control of the toolkit: handlers are TCallback<void()>
// (Callback.h) and run on the one UI thread; an Exception that leaves a handler is caught where it
// leaves it (the window procedure), shown in the standard error box, and the program goes on;
// EAbort is dropped silently. The creation and show handlers of a form are guarded the same way.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Exception.h"

namespace setup {

// A silent error: it ends the handler and no box is shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("") {}
};

}  // namespace setup

namespace setup {

class TForm;

class TApplication {
public:
    TApplication();
    // Destroys the forms it owns, newest first: a later form may refer to an earlier one while it
    // goes.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The running executable's file name without its folder, cut before its first ".", every
    // letter after the first in lower case: SETUP.exe -> "Setup", abc.def.exe -> "abc".
    std::wstring Title() const;
    // The executable's icon resource MAINICON (null when it has none); every form's icon.
    HICON Icon() const;
    // MAINICON at the size of a title bar's icon, as the system would take it from the resource.
    HICON SmallIcon() const;

    // The standard error box: MessageBoxW with MB_OK | MB_ICONERROR, the title as caption and
    // ErrorBoxText(e.Message()) as text, modal to the whole program.
    void ShowException(const Exception& e);
    // Call inside a catch block: EAbort is dropped, another Exception goes to ShowException,
    // any other std::exception is shown with its what() text the same way.
    void HandleException();
    // Runs f; an exception leaving it is handled as by HandleException.
    template <class F>
    void Guarded(F&& f) {
        try {
            f();
        } catch (...) {
            HandleException();
        }
    }

    // Handles every message that is pending, then returns; never waits for one.
    void ProcessMessages();
    // Handles one message, waiting for it when none is pending.
    void HandleMessage();

    // Makes a form of class TFormX, owned by the application. `variable` holds the new form's
    // address before its constructor runs (so its creation handler can use it) and is null again
    // when the constructor throws; the error is passed on. The first form made becomes the main
    // form.
    template <class TFormX>
    void CreateForm(TFormX*& variable) {
        static_assert(std::is_base_of_v<TForm, TFormX>, "CreateForm makes forms only");
        void* memory = ::operator new(sizeof(TFormX));
        variable = static_cast<TFormX*>(memory);
        TFormX* form = nullptr;
        try {
            form = ::new (memory) TFormX();
        } catch (...) {
            variable = nullptr;
            ::operator delete(memory);
            throw;
        }
        variable = form;
        Adopt(form);
    }

    // Shows the main form and runs the message loop until Terminate. showCommand is the show
    // state of the process start: SW_SHOWMAXIMIZED (3) shows the main form maximised,
    // SW_SHOWMINNOACTIVE (7) minimised without activation, anything else normally. The main
    // form's show handler runs before the window is on screen; if it closes the main form, the
    // window is never shown and Run returns.
    void Run(int showCommand);
    // Ends the message loop (and any nested modal loop) once the running handler has returned.
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm* MainForm() const { return mainForm_; }

private:
    void Adopt(TForm* form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

TApplication& Application();

// The density of the session (the system's), fixed for the life of the process: the windows are
// made for it, on the primary screen. The program is DPI-aware per monitor where Windows has it
// (its manifest says so): a window moved to a screen of another density lays itself out again for
// that one (WM_DPICHANGED) and knows it as its own (TForm::PixelsPerInch).
class TScreen {
public:
    // LOGPIXELSY of the screen: 96 at 100 %, 120 at 125 %, 144 at 150 %, 192 at 200 %.
    int PixelsPerInch() const;
};

TScreen& Screen();

// The title rule of TApplication::Title() applied to a module path (folders may be separated
// by "\" or "/").
std::wstring TitleFromModulePath(const std::wstring& modulePath);

}  // namespace setup
