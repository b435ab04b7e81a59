#include "app/SelectDirDlg.h"

#include "toolkit/FolderDialog.h"

namespace setup {

gamefolder::FolderDialogResult TSelectDirDlg::Execute(const gamefolder::FolderDialogRequest& request) {
    SelectDirOptions options;
    if (!request.captionUtf8.empty()) options.captionUtf8 = request.captionUtf8;
    options.allowTyping = request.allowTyping;
    options.createOnAccept = request.createOnAccept;
    options.askBeforeCreate = request.askBeforeCreate;
    options.helpContext = request.helpContext;
    // No help system: the updater installs no help file, so "ヘルプ(&H)" shows nothing.

    gamefolder::FolderDialogResult result;
    AnsiString folder = request.initialFolder;
    result.accepted = SelectDirectory(folder, options);
    if (result.accepted) result.folder = folder;
    return result;
}

}  // namespace setup
