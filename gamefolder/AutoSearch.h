// The automatic search: walks every fixed drive, A to Z, depth-first, for the game's executable
// "KLDN.EXE" in any letter case; the folder holding the first one met becomes the game folder.
//
// It runs on the user-interface thread inside the click that started it. To keep the window alive
// it calls its host once per folder it enters: ShowProgress with the folder, then PumpEvents. The
// host aborts by setting SearchStop from inside PumpEvents, the only time it has the thread.
//
// Folder paths carry no trailing separator: a drive's root is "C:", a folder below it "C:\Games".
#pragma once

#include "base/TextCodec.h"
#include "gamefolder/GameFolderSystem.h"

namespace setup::gamefolder {

// The state of the one search the process may run. Both keep their values after a search until
// the next starts.
//   SearchStop   true once the executable is found or the host aborts; no further entry is read.
//   FoundFolder  the folder holding the executable; "" when nothing was found.
extern bool SearchStop;
extern AnsiString FoundFolder;

// The window that runs the search (the destination dialog).
class SearchHost {
public:
    virtual ~SearchHost() = default;
    // The walk has entered folder; show it at once (repaint before returning).
    virtual void ShowProgress(const AnsiString& folder) = 0;
    // Handle every pending window event and return when none is left; never wait for one.
    virtual void PumpEvents() = 0;
};

// Searches folder and everything below it. Results: SearchStop and FoundFolder.
void SearchFolder(const AnsiString& folder, SearchHost& host, const GameFolderSystem& system);

// One complete search of the fixed drives. True when the executable was found and its folder
// stored as the game folder setting; false when nothing was found or the host aborted. Raises what
// StoreGameFolder raises.
bool SearchFixedDrives(SearchHost& host, const GameFolderSystem& system);
bool SearchFixedDrives(SearchHost& host);  // on TheSystem()

}  // namespace setup::gamefolder
