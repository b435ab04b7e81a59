// The toolkit's folder dialog "ディレクトリの選択": a modal window of our own with a drive list,
// a folder list (the current folder's ancestors, the folder itself and its subfolders; a
// double-click opens a folder), an editable folder-name box that holds the full path of the folder
// selected in the list, and the buttons "OK", "キャンセル" and (with a help topic) "ヘルプ(&H)".
//
// Paths are ANSI byte strings; they are shown converted with the ANSI code page.
// Windows-only.
#pragma once

#include <functional>
#include <string>

#include "base/TextCodec.h"

namespace setup {

struct SelectDirOptions {
    std::string captionUtf8 = "ディレクトリの選択";
    // The folder-name box may be edited; otherwise it only shows the selection.
    bool allowTyping = false;
    // Once the dialog is accepted, a folder that does not exist is created with any missing
    // parents. A creation that fails is not reported; an empty name raises ECreateDirectoryError.
    bool createOnAccept = false;
    // OK on a folder that does not exist first asks "指定されたディレクトリが存在しません。作成しますか？";
    // "いいえ(&N)" keeps the dialog open.
    bool askBeforeCreate = false;
    // Non-zero: the dialog has a "ヘルプ(&H)" button, which (like F1) asks the help system for
    // this topic.
    int helpContext = 0;
    // The help system. The updater installs no help file, so without one a help request shows
    // nothing.
    std::function<void(int topic)> help;
};

// The toolkit's folder-selection routine: makes the folder dialog (TSelectDirDlg), shows it
// modally on folder ("" or a folder that does not exist: the process's current folder) and
// destroys it. Returns true when accepted, with folder set to the text of the folder-name box,
// unchanged; false when cancelled, with folder untouched. Raises ECreateDirectoryError as above.
bool SelectDirectory(AnsiString& folder, const SelectDirOptions& options);

}  // namespace setup
