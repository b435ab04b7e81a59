#include "app/SelectDirDlg.h"

#include "toolkit/FolderDialog.h"

namespace setup {

gamefolder::FolderDialogResult TSelectDirDlg::Execute(const gamefolder::FolderDialogRequest& request) {
    // No help system: the updater installs no help file, so "ヘルプ(&H)" shows nothing.
    const SelectDirOptions options{request.options, {}};

    gamefolder::FolderDialogResult result;
    AnsiString folder = request.initialFolder;
    result.accepted = SelectDirectory(folder, options);
    if (result.accepted) result.folder = folder;
    return result;
}

}  // namespace setup
