// A file system held in memory for the search and the manual choice: drives with their types,
// folders whose entries come in exactly the order they were added, folders that cannot be read,
// and a record of every enumeration opened and closed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Path.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder::testing {

class ScriptedFileSystem : public SearchPlatform {
public:
    // A drive of the given type; a fixed drive's root is an (empty) readable folder.
    void Drive(char letter, unsigned type) {
        const std::string root{letter, ':'};
        driveTypes_[root] = type;
        folders_[root];
    }

    // Adds entries in the order given: "C:\Games\" is a folder, "C:\Games\KLDN.EXE" a file.
    // Parents must exist. Folders below a root list "." and ".." first, as Windows does.
    void Add(const std::vector<std::string>& paths, std::uint32_t attributes = 0) {
        for (std::string path : paths) {
            const bool folder = path.back() == '\\';
            if (folder) path.pop_back();
            const auto cut = path.rfind('\\');
            const std::string parent = path.substr(0, cut);
            folders_.at(parent).push_back({path.substr(cut + 1), attributes | (folder ? kAttrDirectory : 0)});
            if (folder) folders_[path] = {{".", kAttrDirectory}, {"..", kAttrDirectory}};
        }
    }

    // Enumerations of this folder cannot be started.
    void Unreadable(const std::string& folder) { unreadable_.insert(folder); }

    // A folder entry at path that is a reparse point with this tag, leading to the folder target:
    // enumerating it (or anything below it) lists target's entries, as a junction or a symbolic
    // link does. A link to an ancestor makes the tree endless.
    void Link(const std::string& path, const std::string& target, std::uint32_t tag) {
        const auto cut = path.rfind('\\');
        folders_.at(path.substr(0, cut)).push_back({path.substr(cut + 1), kAttrDirectory | kAttrReparsePoint, tag});
        links_[path] = target;
    }

    unsigned DriveType(const AnsiString& drive) override {
        driveQueries.push_back(drive);
        const auto it = driveTypes_.find(drive);
        return it == driveTypes_.end() ? 1u /* DRIVE_NO_ROOT_DIR */ : it->second;
    }

    bool FindFirst(const AnsiString& pattern, std::uint32_t attributes, FindHandle& handle, DirEntry& entry) override {
        patterns.push_back(pattern);
        EXPECT_EQ(attributes, kAttrAnyEntry) << pattern;
        Enumeration e;
        const std::string suffix = "\\*.*";
        if (pattern.size() > suffix.size() &&
            pattern.compare(pattern.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string folder = Resolve(pattern.substr(0, pattern.size() - suffix.size()));
            const auto it = folders_.find(folder);
            if (it == folders_.end() || unreadable_.count(folder)) return false;
            e.entries = it->second;
        } else {
            // One path: the entry of that name in its folder, if any.
            const auto cut = pattern.rfind('\\');
            const auto it = cut == std::string::npos ? folders_.end() : folders_.find(pattern.substr(0, cut));
            if (it == folders_.end()) return false;
            for (const auto& candidate : it->second)
                if (candidate.name == pattern.substr(cut + 1)) e.entries.push_back(candidate);
        }
        if (e.entries.empty()) return false;
        handle = nextHandle_++;
        entry = e.entries[0];
        e.pattern = pattern;
        open_[handle] = e;
        return true;
    }

    bool FindNext(FindHandle handle, DirEntry& entry) override {
        const auto it = open_.find(handle);
        if (it == open_.end()) {
            ADD_FAILURE() << "FindNext on a handle that is not open";
            return false;
        }
        auto& e = it->second;
        ++nextCalls;
        if (++e.position >= e.entries.size()) return false;
        entry = e.entries[e.position];
        return true;
    }

    void FindClose(FindHandle handle) override {
        if (open_.erase(handle) == 0) ADD_FAILURE() << "FindClose on a handle that is not open";
    }

    // Windows upper-cases more than ASCII in code page 932, but the only name compared is ASCII.
    void UpperCase(AnsiString& text) override {
        ++upperCalls;
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }

    // Relative paths are taken against currentFolder; "." is the current folder itself.
    AnsiString FullPath(const AnsiString& path) override {
        if (path.empty()) return "";
        if (path.size() >= 2 && path[1] == ':') return path;
        if (path == ".") return currentFolder;
        return JoinPath(currentFolder, path);
    }

    std::size_t OpenEnumerations() const { return open_.size(); }

    std::string currentFolder = "C:\\Users\\player";

    std::vector<std::string> driveQueries;  // every DriveType argument, in order
    std::vector<std::string> patterns;  // every FindFirst argument, in order
    int nextCalls = 0;
    int upperCalls = 0;

private:
    struct Enumeration {
        std::string pattern;
        std::vector<DirEntry> entries;
        std::size_t position = 0;
    };

    // The folder a path really names: the longest leading part that is a link is replaced by its
    // target, again and again.
    std::string Resolve(std::string path) const {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [link, target] : links_) {
                if (path.compare(0, link.size(), link) == 0 &&
                    (path.size() == link.size() || path[link.size()] == '\\')) {
                    path = target + path.substr(link.size());
                    changed = true;
                    break;
                }
            }
        }
        return path;
    }

    std::map<std::string, unsigned> driveTypes_;
    std::map<std::string, std::vector<DirEntry>> folders_;
    std::set<std::string> unreadable_;
    std::map<std::string, std::string> links_;  // link path -> target folder
    std::map<FindHandle, Enumeration> open_;
    FindHandle nextHandle_ = 1;
};

}  // namespace setup::gamefolder::testing
