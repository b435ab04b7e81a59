// The folder dialog as the manual choice sees it. The application implements FolderDialog over the
// toolkit's folder dialog (app/SelectDirDlg); the manual choice logic and its tests need nothing
// else of it.
#pragma once

#include "base/FolderDialogOptions.h"
#include "base/TextCodec.h"

namespace setup::gamefolder {

// One showing of the folder dialog.
struct FolderDialogRequest {
    AnsiString initialFolder;  // "" opens on the process's current folder
    FolderDialogOptions options;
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
