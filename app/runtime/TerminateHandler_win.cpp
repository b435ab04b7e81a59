// The C++ runtime's default terminate handler prints the type of the exception that escaped,
// demangled, to stderr. The demangler and the printf it needs weigh about 70 KiB, a fifth of
// the program, and a GUI program has no stderr to read. The program lets no exception escape
// (errors end in the error box), so this only ever runs on a bug: end at once, as the default
// handler does after printing.
#include <cstdlib>

namespace __gnu_cxx {

// Replaces the runtime's definition: with a static runtime the linker takes this one and never
// pulls in the runtime's object that holds the verbose handler and the demangler.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
