// The standard error box's text rule, and (on Windows) the box itself.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup {

// The text the standard error box shows for a UTF-8 message: when the message is not empty and
// its last character is above "." (0x2E), one "." is appended. A multi-byte character counts as
// one, so a message ending in a Japanese character gets the ".", one ending in ".", ")" or a
// space does not. Empty stays empty.
std::string ErrorBoxText(const std::string& messageUtf8);

// The whole text of the box: ErrorBoxText(message), then, when there are details, an empty line
// and the details as they are.
std::string ErrorBoxText(const std::string& messageUtf8, const std::string& detailsUtf8);

#ifdef _WIN32
// MessageBoxW with MB_OK | MB_ICONERROR, caption `title`, text ErrorBoxText(message, details), modal to
// the whole program (every window of this thread disabled meanwhile, the window that was active
// and the focus restored afterwards). The wide API shows Japanese whatever the ANSI code page.
void ShowErrorBox(const std::wstring& title, const std::string& messageUtf8, const std::string& detailsUtf8 = {});
#endif

}  // namespace setup
