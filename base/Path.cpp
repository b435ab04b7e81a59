/*
 * Takes ANSI path strings apart and joins them by string work alone, without asking the file
 * system. Scans step from character to character through the given CharLayout, so a trail byte
 * with the value of a separator is not taken for one. RootLength marks the part that must stay
 * whole; ParentFolder, FolderName and Ancestry first strip trailing separators, then look for
 * separators past that root.
 */
#include "base/Path.h"

namespace setup {
namespace {

// Only call at the start of a character.
bool IsSeparatorAt(const AnsiString& path, std::size_t i) { return path[i] == '\\' || path[i] == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Index of the last separator at or after from (the start of a character), or npos.
std::size_t LastSeparator(const AnsiString& path, std::size_t from, const CharLayout& chars) {
    // Walks forward and remembers the latest hit, because a byte reached from the end could be a
    // trail byte.
    std::size_t found = AnsiString::npos;
    for (std::size_t i = from; i < path.size(); i = chars.Next(path, i)) {
        if (IsSeparatorAt(path, i)) found = i;
    }
    return found;
}

}  // namespace

bool EndsWithSeparator(const AnsiString& path, const CharLayout& chars) {
    // An empty path gives last = 0, and 1 == 0 ends the test before path[last] is read.
    const std::size_t last = LastCharStart(path, chars);
    return last + 1 == path.size() && path[last] == '\\';
}

void AppendSeparator(AnsiString& folder, const CharLayout& chars) {
    if (!EndsWithSeparator(folder, chars)) folder += '\\';
}

AnsiString JoinPath(const AnsiString& folder, const AnsiString& name, const CharLayout& chars) {
    AnsiString path = folder;
    AppendSeparator(path, chars);
    path += name;
    return path;
}

std::size_t RootLength(const AnsiString& path, const CharLayout& chars) {
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSeparatorAt(path, 2) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparatorAt(path, 0) && IsSeparatorAt(path, 1)) {
        // "\\server\share\": two more separators end the root.
        int separators = 0;
        // In "\\server\share\x" the separators at 8 and 14 are counted, so the root is 15 long.
        for (std::size_t i = 2; i < path.size(); i = chars.Next(path, i)) {
            if (IsSeparatorAt(path, i) && ++separators == 2) return i + 1;
        }
        return path.size();
    }
    return !path.empty() && IsSeparatorAt(path, 0) ? 1 : 0;
}

AnsiString WithoutTrailingSeparator(const AnsiString& path, const CharLayout& chars) {
    const std::size_t root = RootLength(path, chars);
    AnsiString p = path;
    // Repeated separators go too: "C:\a\\" becomes "C:\a". The bound also keeps p non-empty, so
    // p.size() - 1 cannot wrap.
    while (p.size() > root) {
        const std::size_t last = LastCharStart(p, chars);
        if (last != p.size() - 1 || !IsSeparatorAt(p, last)) break;
        p.pop_back();
    }
    return p;
}

AnsiString ParentFolder(const AnsiString& path, const CharLayout& chars) {
    const AnsiString p = WithoutTrailingSeparator(path, chars);
    const std::size_t root = RootLength(p, chars);
    if (p.size() <= root) return "";
    const std::size_t sep = LastSeparator(p, root, chars);
    if (sep == AnsiString::npos) return p.substr(0, root);
    // Strips again for doubled separators: "C:\a\\b" is cut at index 5, which leaves "C:\a\".
    return WithoutTrailingSeparator(p.substr(0, sep), chars);
}

AnsiString FolderName(const AnsiString& path, const CharLayout& chars) {
    const AnsiString p = WithoutTrailingSeparator(path, chars);
    const std::size_t root = RootLength(p, chars);
    if (p.size() <= root) return p;
    const std::size_t sep = LastSeparator(p, root, chars);
    return p.substr(sep == AnsiString::npos ? root : sep + 1);
}

std::vector<AnsiString> Ancestry(const AnsiString& folder, const CharLayout& chars) {
    const AnsiString p = WithoutTrailingSeparator(folder, chars);
    const std::size_t root = RootLength(p, chars);
    std::vector<AnsiString> chain;
    if (root > 0) chain.push_back(p.substr(0, root));
    std::size_t start = root;
    for (std::size_t i = root; i < p.size(); i = chars.Next(p, i)) {
        if (!IsSeparatorAt(p, i)) continue;
        // In "C:\a\\b" the second separator has i == start, so no empty component is added.
        if (i > start) chain.push_back(p.substr(0, i));
        start = i + 1;
    }
    if (p.size() > start) chain.push_back(p);
    return chain;
}

}  // namespace setup
