// Start-up time of Windows programs, measured side by side: from CreateProcess to the moment the
// program's main window (a visible top-level window of the new process with a given caption) is
// on the screen. The programs take turns, and their order flips every round, so that a change in
// the machine's load hits all of them alike.
//
//   startup_bench ROUNDS BASELINE_EXE BASELINE_CAPTION EXE CAPTION [EXE CAPTION...]
//
// Prints the median time of each program and, for each program after the first, the median of
// its per-round ratios to the baseline.
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Program {
    std::wstring path;
    std::wstring caption;
    std::vector<double> ms;
};

struct Search {
    DWORD processId;
    const std::wstring* caption;
    bool found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    // For a window of another process GetWindowTextW reads the stored caption without sending it
    // a message, so a busy program cannot stall the measurement.
    wchar_t text[256];
    const int length = GetWindowTextW(window, text, 256);
    if (*search->caption == std::wstring(text, static_cast<std::size_t>(std::max(length, 0)))) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from CreateProcess to the main window being visible; the process is ended after.
double LaunchOnce(const Program& program) {
    std::wstring commandLine = L"\"" + program.path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "startup_bench: cannot start %ls (error %lu)\n", program.path.c_str(), GetLastError());
        std::exit(2);
    }
    Search search = {process.dwProcessId, &program.caption, false};
    LARGE_INTEGER now;
    for (;;) {
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        QueryPerformanceCounter(&now);
        if (search.found) {
            break;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 || Seconds(start, now) > 60) {
            std::fprintf(stderr, "startup_bench: %ls showed no visible window \"%ls\"\n", program.path.c_str(),
                         program.caption.c_str());
            std::exit(2);
        }
        Sleep(1);
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Seconds(start, now) * 1000.0;
}

const wchar_t* FileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return path.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
}

// The value below which the fraction q of the values lie (linear between neighbours).
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 6 || argc % 2 != 0) {
        std::fprintf(stderr,
                     "usage: startup_bench ROUNDS BASELINE_EXE BASELINE_CAPTION EXE CAPTION "
                     "[EXE CAPTION...]\n");
        return 2;
    }
    const int rounds = _wtoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i + 1 < argc; i += 2) {
        programs.push_back({argv[i], argv[i + 1], {}});
    }

    // One round unmeasured: the first start of each program reads its files from disk.
    for (const Program& p : programs) {
        LaunchOnce(p);
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[round % 2 == 0 ? k : programs.size() - 1 - k];
            p.ms.push_back(LaunchOnce(p));
        }
    }

    const Program& base = programs.front();
    std::printf("%d rounds, launch to main window shown (median):\n", rounds);
    for (const Program& p : programs) {
        std::printf("  %8.1f ms  %ls\n", Median(p.ms), FileName(p.path));
    }
    for (std::size_t k = 1; k < programs.size(); ++k) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            ratios.push_back(programs[k].ms[round] / base.ms[round]);
        }
        std::printf("ratio %ls / %ls: median %.2f (middle half %.2f-%.2f, min %.2f, max %.2f)\n",
                    FileName(programs[k].path), FileName(base.path), Median(ratios), Quantile(ratios, 0.25),
                    Quantile(ratios, 0.75), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    LocalFree(argv);
    return 0;
}
