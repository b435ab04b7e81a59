#include "gamefolder/ManualChoice.h"

#include "base/Path.h"
#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {

bool FileExists(const AnsiString& path, SearchPlatform& platform) {
    DirEntry entry;
    SearchPlatform::FindHandle handle = 0;
    if (!platform.FindFirst(path, handle, entry)) return false;
    platform.FindClose(handle);
    return (entry.attributes & kAttrDirectory) == 0;
}

bool ChooseFolderManually(FolderDialog& dialog, SearchPlatform& platform, const FullPathRule& fullPath) {
    FolderDialogRequest request;  // on the current folder, with the dialog's own caption
    request.options.allowTyping = true;
    request.options.createOnAccept = true;
    request.options.askBeforeCreate = true;
    request.options.helpContext = 1000;

    const FolderDialogResult result = dialog.Execute(request);
    if (!result.accepted) return false;
    // A typed "Game" or "." means the current folder's, which the next run would not know: the
    // folder is made absolute before it is checked and stored.
    const AnsiString folder = fullPath(result.folder);
    if (folder.empty() || !FileExists(JoinPath(folder, "mg_data.mbl"), platform)) return false;
    StoreGameFolder(folder);
    return true;
}

}  // namespace setup::gamefolder
