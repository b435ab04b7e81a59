#include "base/SystemError.h"

namespace setup {

// No message table here; the code is all there is to say.
std::string SystemErrorText(SystemError code) { return "Windows error " + std::to_string(code); }

}  // namespace setup
