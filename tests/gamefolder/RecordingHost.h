// A search host that records what the search shows and can act inside PumpEvents, the way the
// destination dialog's abort click does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gamefolder/AutoSearch.h"

namespace setup::gamefolder::testing {

class RecordingHost : public SearchHost {
public:
    void ShowProgress(const AnsiString& folder) override {
        progress.push_back(folder);
        calls.push_back("show " + folder);
    }
    void PumpEvents() override {
        calls.push_back("pump");
        if (onPump) onPump(static_cast<int>(progress.size()));
    }

    std::vector<std::string> progress;  // folders shown, in order
    std::vector<std::string> calls;  // "show <folder>" and "pump", interleaved
    std::function<void(int shown)> onPump;  // runs inside PumpEvents
};

}  // namespace setup::gamefolder::testing
