// One update of a game folder that stops before its first replacement until it is let go: the other
// SETUP of tests/engine/AttackTest_win.cpp, holding the folder's journal with its files staged.
//   engine_paused_update.exe FOLDER
// At the pause it writes "1" on standard output and waits for its standard input to end; then it
// goes on. Exit code 0: the update completed; 1: it failed, its message on stderr; 2: a wrong
// command line.
#include <windows.h>

#include <cstdio>

#include "DiskDouble.h"
#include "engine/Installer.h"

namespace {

class PausingDisk final : public setup::engine::test::DiskDouble {
private:
    setup::SystemError Intercept(const Call& call) override {
        if (call.op == Op::Replace && !paused_) {
            paused_ = true;
            DWORD n = 0;
            WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "1", 1, &n, nullptr);
            char byte;
            while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr) && n > 0) {
            }
        }
        return call.real();
    }
    bool paused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    setup::AnsiString folder = argv[1];
    PausingDisk disk;
    try {
        setup::engine::ApplyUpdate(folder, setup::engine::ProgramPayloads(), disk);
    } catch (const setup::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
