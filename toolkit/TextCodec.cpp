/*
 * Accepts a final backslash only where it is a whole one-byte character.
 */
#include "toolkit/TextCodec.h"

namespace setup {

bool EndsWithSeparator(const AnsiString& text) {
    const std::size_t last = LastCharStart(text);
    return last + 1 == text.size() && text[last] == '\\';
}

}  // namespace setup
