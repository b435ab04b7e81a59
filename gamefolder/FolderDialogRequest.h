// The folder dialog as the manual choice sees it. The toolkit's folder dialog (TSelectDirDlg)
// implements FolderDialog; the manual choice logic and its tests need nothing else of it.
#pragma once

#include <string>

#include "base/TextCodec.h"

namespace setup::gamefolder {

// One showing of the folder dialog. The options are those of the toolkit's folder-selection
// routine, in its order.
struct FolderDialogRequest {
    std::string captionUtf8;  // title bar text
    AnsiString initialFolder;  // "" opens on the process's current folder
    // An editable folder-name box, following the selection in the tree; the user may overwrite it.
    bool allowTyping = false;
    // After acceptance a missing folder is created with its missing parents; a failed creation
    // of a non-empty name is not reported, an empty name raises ECreateDirectoryError.
    bool createOnAccept = false;
    // Accepting a missing folder first asks "指定されたディレクトリが存在しません。作成しますか？"
    // (はい: go on, いいえ: back to the dialog).
    bool askBeforeCreate = false;
    int helpContext = 0;  // non-zero: a Help button that opens this topic
};

struct FolderDialogResult {
    bool accepted = false;
    AnsiString folder;  // the folder-name box's text, unchanged; only when accepted
};

class FolderDialog {
public:
    virtual ~FolderDialog() = default;
    // Makes the dialog, shows it modally, destroys it and returns what the user did. Raises the
    // toolkit's errors (ECreateDirectoryError) uncaught.
    virtual FolderDialogResult Execute(const FolderDialogRequest& request) = 0;
};

}  // namespace setup::gamefolder
