// How the folder dialog is to be shown. Plain data, shared by the two sides that meet over it: the
// game folder's manual choice asks for a showing with these options, and the toolkit's folder
// dialog (toolkit/FolderDialog.h) shows itself by them. Neither knows the other; both know base.
#pragma once

#include <string>

namespace setup {

struct FolderDialogOptions {
    std::string captionUtf8 = "ディレクトリの選択";  // title bar text
    // The folder-name box may be edited; otherwise it only shows the folder selected in the list.
    bool allowTyping = false;
    // Once the dialog is accepted, a folder that does not exist is created with any missing
    // parents. A creation that fails is not reported; an empty name raises ECreateDirectoryError.
    bool createOnAccept = false;
    // OK on a folder that does not exist first asks "指定されたディレクトリが存在しません。作成しますか？"
    // (はい: go on, いいえ: back to the dialog).
    bool askBeforeCreate = false;
    // Non-zero: the dialog has a "ヘルプ(&H)" button, which (like F1) asks for this help topic.
    int helpContext = 0;
};

}  // namespace setup
