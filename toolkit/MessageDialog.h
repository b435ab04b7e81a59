// The toolkit's modal message dialog: our own window rather than MessageBox, because a message box
// cannot offer a single button captioned "中止(&A)".
#pragma once

#include <string>

#include "toolkit/ModalLoop.h"

namespace setup {

enum class MsgDlgType { Information, Confirmation };

// Ok: one "OK"; Abort: one "中止(&A)"; YesNo: "はい(&Y)", the default, and "いいえ(&N)".
enum class MsgDlgButtons { Ok, Abort, YesNo };

// Shows textUtf8 in a modal dialog centred on the screen, with the caption "情報" and the system's
// information icon, or "確認" and the question icon, and returns the button that answered it.
// Enter presses the default (or focused) button. Esc and the close box answer with the cancel-like
// button: the single button of Ok and Abort, "いいえ(&N)" of YesNo. Alt+letter presses the button of
// that mnemonic.
ModalResult MessageDlg(const std::string& textUtf8, MsgDlgType type, MsgDlgButtons buttons);

}  // namespace setup
