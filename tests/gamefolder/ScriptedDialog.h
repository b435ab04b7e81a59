// A folder dialog that answers from a script and keeps the requests it was given.
#pragma once

#include <functional>
#include <vector>

#include "gamefolder/FolderDialogRequest.h"

namespace setup::gamefolder::testing {

class ScriptedDialog : public FolderDialog {
public:
    static ScriptedDialog Accepting(const AnsiString& folder) {
        ScriptedDialog d;
        d.answer = {true, folder};
        return d;
    }
    static ScriptedDialog Cancelling() { return ScriptedDialog(); }

    FolderDialogResult Execute(const FolderDialogRequest& request) override {
        requests.push_back(request);
        if (onExecute) onExecute();
        return answer;
    }

    FolderDialogResult answer;
    std::function<void()> onExecute;  // e.g. throw what the toolkit's dialog throws
    std::vector<FolderDialogRequest> requests;
};

}  // namespace setup::gamefolder::testing
