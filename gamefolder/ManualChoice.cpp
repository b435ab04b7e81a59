#include "gamefolder/ManualChoice.h"

#include "base/Path.h"
#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {

bool FileExists(const AnsiString& path, const GameFolderSystem& system) {
    DirEntry entry;
    SearchPlatform::FindHandle handle = 0;
    if (!system.files.FindFirst(path, handle, entry)) return false;
    system.files.FindClose(handle);
    return (entry.attributes & kAttrDirectory) == 0;
}

bool ChooseFolderManually(FolderDialog& dialog) { return ChooseFolderManually(dialog, TheSystem()); }

bool ChooseFolderManually(FolderDialog& dialog, const GameFolderSystem& system) {
    FolderDialogRequest request;  // on the current folder, with the dialog's own caption
    request.options.allowTyping = true;
    request.options.createOnAccept = true;
    request.options.askBeforeCreate = true;
    request.options.helpContext = 1000;

    const FolderDialogResult result = dialog.Execute(request);
    if (!result.accepted) return false;
    // A typed "Game" or "." means the current folder's, which the next run would not know: the
    // folder is made absolute before it is checked and stored.
    const AnsiString folder = system.files.FullPath(result.folder);
    if (folder.empty() || !FileExists(JoinPath(folder, "mg_data.mbl"), system)) return false;
    StoreGameFolder(folder, system);
    return true;
}

}  // namespace setup::gamefolder
