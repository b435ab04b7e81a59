// The entry routine: one running copy per logon, the two windows made in order, the message loop.
#include <windows.h>

#include "app/Unit1.h"
#include "app/Unit3.h"
#include "app/runtime/DllSearchHardening.h"
#include "toolkit/Application.h"

namespace setup {

// Released once at the end of a normal run and never closed: the system closes it with the
// process, so a killed copy leaves nothing behind.
HANDLE InstanceMutex = nullptr;

int RunSetup(int showCommand) {
    HardenDllSearch();  // before anything can load a library
    // No namespace prefix: the name lives in this logon's namespace, one copy per logon.
    InstanceMutex = CreateMutexA(nullptr, TRUE, "XVK_SETUP");
    // ERROR_ALREADY_EXISTS when another copy runs; any other code (a failed creation) alike.
    if (GetLastError() != 0) return 1;
    try {
        Application().CreateForm(Form1);  // FormCreate runs here, before Form3 exists
        Application().CreateForm(Form3);  // made hidden
        Application().Run(showCommand);
    } catch (const Exception& e) {
        Application().ShowException(e);
    }
    ReleaseMutex(InstanceMutex);
    return 0;
}

}  // namespace setup

// The show state is passed on only so that the first showing of the main window honours it
// (maximised, minimised); the other arguments are unused and the program takes no options.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) { return setup::RunSetup(showCommand); }
