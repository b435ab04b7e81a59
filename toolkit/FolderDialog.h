// The toolkit's folder dialog: a modal window of our own with a drive list, a folder list (the
// current folder's ancestors, the folder itself and its subfolders; a double-click opens a
// folder), an editable folder-name box that holds the full path of the folder selected in the
// list, and the buttons "OK", "キャンセル" and (with a help topic) "ヘルプ(&H)".
//
// Paths are ANSI byte strings; they are shown converted with the ANSI code page.
// Windows-only.
#pragma once

#include "base/FolderDialogOptions.h"
#include "base/TextCodec.h"
#include "toolkit/Callback.h"

namespace setup {

// The dialog's options (base/FolderDialogOptions.h) and the help system that answers its help
// button. The updater installs no help file, so without one a help request shows nothing.
struct SelectDirOptions : FolderDialogOptions {
    TCallback<void(int topic)> help;
};

// The toolkit's folder-selection routine: makes the folder dialog (TSelectDirDlg), shows it
// modally on folder ("" or a folder that does not exist: the process's current folder) and
// destroys it. Returns true when accepted, with folder set to the text of the folder-name box,
// unchanged; false when cancelled, with folder untouched. Raises ECreateDirectoryError when
// createOnAccept meets an empty name.
bool SelectDirectory(AnsiString& folder, const SelectDirOptions& options);

}  // namespace setup
