// The folder dialog as the manual choice of the game folder asks for it: one request, one showing
// of the toolkit's folder dialog. The game folder logic owns the interface and so needs no window
// code; the toolkit knows nothing of the game folder. Windows-only.
#pragma once

#include "gamefolder/FolderDialogRequest.h"

namespace setup {

class TSelectDirDlg : public gamefolder::FolderDialog {
public:
    gamefolder::FolderDialogResult Execute(const gamefolder::FolderDialogRequest& request) override;
};

}  // namespace setup
