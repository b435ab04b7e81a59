// A DLL of a name Windows does not know, so that only the search path decides whether it loads.
#include <windows.h>

extern "C" __declspec(dllexport) int PackagingProbe() { return 42; }
