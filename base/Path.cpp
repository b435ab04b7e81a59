#include "base/Path.h"

namespace setup {

bool EndsWithSeparator(const AnsiString& path) {
    const std::size_t last = LastCharStart(path);
    return last + 1 == path.size() && path[last] == '\\';
}

void AppendSeparator(AnsiString& folder) {
    if (!EndsWithSeparator(folder)) folder += '\\';
}

AnsiString JoinPath(const AnsiString& folder, const AnsiString& name) {
    AnsiString path = folder;
    AppendSeparator(path);
    path += name;
    return path;
}

}  // namespace setup
