#include "toolkit/ErrorBox.h"

#include "base/TextCodec.h"
#include "toolkit/ModalLoop.h"

namespace setup {

void ShowErrorBox(const std::wstring& title, const std::string& messageUtf8, const std::string& detailsUtf8) {
    // The box is owned by the window that was active, so it stays above it; every window of the
    // program is disabled while it is up, not only the owner.
    HWND owner = GetActiveWindow();
    TaskWindowsDisabled disabled(nullptr);
    MessageBoxW(owner, Utf8ToWide(ErrorBoxText(messageUtf8, detailsUtf8)).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace setup
