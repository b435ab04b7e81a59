#include "toolkit/FolderPath.h"

#include <windows.h>

namespace setup::folders {
namespace {

// Start of the character after the one that starts at i.
std::size_t Next(const AnsiString& path, std::size_t i) {
    return i + ((IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) ? 2 : 1);
}

// Only call at the start of a character.
bool IsSeparatorAt(const AnsiString& path, std::size_t i) { return path[i] == '\\' || path[i] == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Index of the last separator at or after from, or npos.
std::size_t LastSeparator(const AnsiString& path, std::size_t from) {
    std::size_t found = AnsiString::npos;
    for (std::size_t i = from; i < path.size(); i = Next(path, i)) {
        if (IsSeparatorAt(path, i)) found = i;
    }
    return found;
}

}  // namespace

std::size_t RootLength(const AnsiString& path) {
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSeparatorAt(path, 2) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparatorAt(path, 0) && IsSeparatorAt(path, 1)) {
        // "\\server\share\": two more separators end the root.
        int separators = 0;
        for (std::size_t i = 2; i < path.size(); i = Next(path, i)) {
            if (IsSeparatorAt(path, i) && ++separators == 2) return i + 1;
        }
        return path.size();
    }
    return !path.empty() && IsSeparatorAt(path, 0) ? 1 : 0;
}

AnsiString WithoutTrailingSeparator(const AnsiString& path) {
    const std::size_t root = RootLength(path);
    AnsiString p = path;
    while (p.size() > root) {
        const std::size_t last = LastCharStart(p);
        if (last != p.size() - 1 || !IsSeparatorAt(p, last)) break;
        p.pop_back();
    }
    return p;
}

AnsiString ParentFolder(const AnsiString& path) {
    const AnsiString p = WithoutTrailingSeparator(path);
    const std::size_t root = RootLength(p);
    if (p.size() <= root) return "";
    const std::size_t sep = LastSeparator(p, root);
    if (sep == AnsiString::npos) return p.substr(0, root);
    return WithoutTrailingSeparator(p.substr(0, sep));
}

AnsiString FolderName(const AnsiString& path) {
    const AnsiString p = WithoutTrailingSeparator(path);
    const std::size_t root = RootLength(p);
    if (p.size() <= root) return p;
    const std::size_t sep = LastSeparator(p, root);
    return p.substr(sep == AnsiString::npos ? root : sep + 1);
}

std::vector<AnsiString> Ancestry(const AnsiString& folder) {
    const AnsiString p = WithoutTrailingSeparator(folder);
    const std::size_t root = RootLength(p);
    std::vector<AnsiString> chain;
    if (root > 0) chain.push_back(p.substr(0, root));
    std::size_t start = root;
    for (std::size_t i = root; i < p.size(); i = Next(p, i)) {
        if (!IsSeparatorAt(p, i)) continue;
        if (i > start) chain.push_back(p.substr(0, i));
        start = i + 1;
    }
    if (p.size() > start) chain.push_back(p);
    return chain;
}

bool DirectoryExists(const AnsiString& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const AnsiString& folder) {
    if (folder.empty()) throw ECreateDirectoryError();
    const AnsiString target = WithoutTrailingSeparator(folder);
    if (DirectoryExists(target)) return true;
    // The parent is always a shorter string, so this ends at a root or at a relative first name.
    const AnsiString parent = ParentFolder(target);
    if (!parent.empty() && !ForceDirectories(parent)) return false;
    return CreateDirectoryA(target.c_str(), nullptr) || DirectoryExists(target);
}

}  // namespace setup::folders
