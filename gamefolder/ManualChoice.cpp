#include "gamefolder/ManualChoice.h"

#include "gamefolder/GameFolderSetting.h"

namespace setup::gamefolder {

bool FileExists(const AnsiString& path, SearchPlatform& platform) {
    DirEntry entry;
    SearchPlatform::FindHandle handle = 0;
    if (!platform.FindFirst(path, kAttrAnyEntry, handle, entry)) return false;
    platform.FindClose(handle);
    return (entry.attributes & kAttrDirectory) == 0;
}

bool ChooseFolderManually(FolderDialog& dialog, SearchPlatform& platform) {
    FolderDialogRequest request;
    request.captionUtf8 = "ディレクトリの選択";
    request.initialFolder = "";
    request.allowTyping = true;
    request.createOnAccept = true;
    request.askBeforeCreate = true;
    request.helpContext = 1000;

    const FolderDialogResult result = dialog.Execute(request);
    if (!result.accepted) return false;
    // The text is taken as the user left it: nothing is added, removed or made absolute.
    if (!FileExists(result.folder + "\\mg_data.mbl", platform)) return false;
    StoreGameFolder(result.folder);
    return true;
}

}  // namespace setup::gamefolder
