// Folders per second of SearchFolder, with a host that does nothing, against a bare
// FindFirstFileA walk of the same tree, in the same run; the figure is the median of the rounds'
// ratios.
//   gamefolder_bench.exe ROOT [ROUNDS]      ROOT like "T:" (no trailing separator)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamefolder/AutoSearch.h"

namespace {

using setup::AnsiString;

struct Count {
    long folders = 0;
    long files = 0;
};

// The least a depth-first walk can do: a fixed buffer for the path, no strings, no callbacks.
void BareWalk(char* path, std::size_t length, Count& count) {
    ++count.folders;
    if (length + 5 > MAX_PATH) return;  // "\*.*" and the NUL would not fit
    std::memcpy(path + length, "\\*.*", 5);
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            const std::size_t n = std::strlen(name);
            if (length + 1 + n >= MAX_PATH) continue;
            path[length] = '\\';
            std::memcpy(path + length + 1, name, n + 1);
            BareWalk(path, length + 1 + n, count);
        } else {
            ++count.files;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

class CountingHost : public setup::gamefolder::SearchHost {
public:
    void ShowProgress(const AnsiString&) override { ++folders; }
    void PumpEvents() override {}
    long folders = 0;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Timed {
    long folders;
    double seconds;
};

Timed TimeBare(const AnsiString& root, Count* count = nullptr) {
    char path[MAX_PATH + 8];
    std::strcpy(path, root.c_str());
    Count c;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    BareWalk(path, root.size(), c);
    QueryPerformanceCounter(&t1);
    if (count) *count = c;
    return {c.folders, Seconds(t0, t1, f)};
}

Timed TimeSearch(const AnsiString& root) {
    CountingHost host;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    setup::gamefolder::SearchStop = false;
    setup::gamefolder::FoundFolder.clear();
    QueryPerformanceCounter(&t0);
    setup::gamefolder::SearchFolder(root, host, setup::gamefolder::TheSystem());
    QueryPerformanceCounter(&t1);
    return {host.folders, Seconds(t0, t1, f)};
}

}  // namespace

// The root's subfolders, the units the two walks take turns on.
std::vector<AnsiString> Subfolders(const AnsiString& root) {
    std::vector<AnsiString> out;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((root + "\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        const AnsiString name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            out.push_back(root + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return out;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [ROUNDS]\n", argv[0]);
        return 2;
    }
    const AnsiString root = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    Count tree;
    TimeBare(root, &tree);  // warms the caches; gives the size of the tree
    const std::vector<AnsiString> units = Subfolders(root);
    std::printf("tree %s: %ld folders, %ld files; walked as %zu subtrees\n", root.c_str(), tree.folders, tree.files,
                units.size());

    // The machine is shared, so its load drifts: the two walks take turns subtree by subtree,
    // and each round alternates which goes first, so both meet the same conditions.
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        Timed bare{0, 0}, search{0, 0};
        for (std::size_t i = 0; i < units.size(); ++i) {
            Timed b, s;
            if ((i + r) % 2 == 0) {
                b = TimeBare(units[i]);
                s = TimeSearch(units[i]);
            } else {
                s = TimeSearch(units[i]);
                b = TimeBare(units[i]);
            }
            if (s.folders != b.folders || !setup::gamefolder::FoundFolder.empty()) {
                std::fprintf(stderr, "the walks disagree on %s: search %ld folders (found \"%s\"), bare %ld\n",
                             units[i].c_str(), s.folders, setup::gamefolder::FoundFolder.c_str(), b.folders);
                return 1;
            }
            bare.folders += b.folders;
            bare.seconds += b.seconds;
            search.folders += s.folders;
            search.seconds += s.seconds;
        }
        const double bareRate = bare.folders / bare.seconds, searchRate = search.folders / search.seconds;
        ratios.push_back(searchRate / bareRate);
        std::printf("round %d: %ld folders; bare walk %.0f folders/s, SearchFolder %.0f folders/s, ratio %.3f\n", r + 1,
                    bare.folders, bareRate, searchRate, ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio SearchFolder / bare walk: %.3f over %d rounds (goal >= 0.9)\n", ratios[ratios.size() / 2],
                rounds);
    return 0;
}
