// One update of a game folder, in a process that ends itself at a chosen change of the real disk,
// as a crash or Task Manager would end it: no destructor, no handler, no roll-back runs. Started by
// tests/engine/CutOffTest_win.cpp, once to cut an update off and once more for the next update.
//   engine_cutoff_update.exe FOLDER K
// K counts the changes of the disk from 1 (StoppingDisk.h); 0 runs the
// update to its end. Exit code 3: ended at the K-th change; 0: the update completed; 1: the update
// failed, its message on stdout (stderr has the decoder's progress dots); 2: a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "StoppingDisk.h"
#include "engine/Installer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER K\n", argv[0]);
        return 2;
    }
    setup::AnsiString folder = argv[1];
    // Ended before the change takes effect; the system closes the handles and lets go of the
    // journal's mutex, as it does for a crash.
    setup::engine::test::StoppingDisk disk(std::atoi(argv[2]), [] { TerminateProcess(GetCurrentProcess(), 3); });
    try {
        setup::engine::ApplyUpdate(folder, setup::engine::ProgramPayloads(), disk);
    } catch (const setup::Exception& e) {
        std::printf("%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
