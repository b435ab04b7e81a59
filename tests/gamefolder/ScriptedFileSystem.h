// A file system held in memory for the search and the manual choice: drives with their types,
// folders whose entries come in exactly the order they were added, folders that cannot be read,
// a current folder (C:\ unless set), and a record of every enumeration opened and closed. Paths are split by base/Path's rules, so
// Shift-JIS names whose second byte is "\" work as they do on the system.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Path.h"
#include "gamefolder/SearchPlatform.h"

namespace setup::gamefolder::testing {

inline constexpr unsigned kNoRootDir = 1, kRemovable = 2, kRemote = 4, kCdRom = 5, kRamDisk = 6;
// Attribute bits the logic never asks for, which the search must not pass over (winnt.h).
inline constexpr std::uint32_t kAttrHidden = 0x02, kAttrSystem = 0x04;

class ScriptedFileSystem : public SearchPlatform {
public:
    // A drive of the given type; its root is an (empty) readable folder.
    void Drive(char letter, unsigned type) {
        const std::string root{letter, ':'};
        driveTypes_[root] = type;
        folders_[root];
    }

    // Adds entries in the order given: "C:\Games\" is a folder, "C:\Games\KLDN.EXE" a file.
    // Parents must exist. Folders below a root list "." and ".." first, as Windows does.
    void Add(const std::vector<std::string>& paths, std::uint32_t attributes = 0) {
        for (const std::string& given : paths) {
            const bool folder = EndsWithSeparator(given);
            const std::string path = WithoutTrailingSeparator(given);
            folders_.at(Key(ParentFolder(path)))
                .push_back({FolderName(path), attributes | (folder ? kAttrDirectory : 0)});
            if (folder) folders_[path] = {{".", kAttrDirectory}, {"..", kAttrDirectory}};
        }
    }

    // Enumerations of this folder cannot be started.
    void Unreadable(const std::string& folder) { unreadable_.insert(folder); }

    // A folder entry at path that is a reparse point with this tag, leading to the folder target:
    // enumerating it (or anything below it) lists target's entries, as a junction or a symbolic
    // link does. A link to an ancestor makes the tree endless.
    void Link(const std::string& path, const std::string& target, std::uint32_t tag) {
        folders_.at(Key(ParentFolder(path))).push_back({FolderName(path), kAttrDirectory | kAttrReparsePoint, tag});
        links_[path] = target;
    }

    // Adds attribute bits to an entry added before.
    void SetAttributes(const std::string& path, std::uint32_t attributes) {
        for (DirEntry& entry : folders_.at(Key(ParentFolder(path))))
            if (entry.name == FolderName(path)) entry.attributes |= attributes;
    }

    unsigned DriveType(const AnsiString& drive) override {
        driveQueries.push_back(drive);
        const auto it = driveTypes_.find(drive);
        return it == driveTypes_.end() ? kNoRootDir : it->second;
    }

    bool FindFirst(const AnsiString& pattern, FindHandle& handle, DirEntry& entry) override {
        patterns.push_back(pattern);
        // As with the ANSI calls, a path of MAX_PATH characters or more cannot be enumerated.
        if (pattern.size() >= 260) return false;
        Enumeration e;
        const std::string suffix = "\\*.*";
        if (pattern.size() > suffix.size() &&
            pattern.compare(pattern.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string folder = Resolve(pattern.substr(0, pattern.size() - suffix.size()));
            const auto it = folders_.find(folder);
            if (it == folders_.end() || unreadable_.count(folder)) return false;
            e.entries = it->second;
        } else {
            // One path: the entry of that name in its folder, if any, its name compared as the
            // system compares names, without regard to letter case.
            const auto it = RootLength(pattern) > 0 ? folders_.find(Key(ParentFolder(pattern))) : folders_.end();
            if (it == folders_.end()) return false;
            for (const auto& candidate : it->second)
                if (AsciiUpperCase(candidate.name) == AsciiUpperCase(FolderName(pattern)))
                    e.entries.push_back(candidate);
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
        if (++e.position >= e.entries.size()) return false;
        entry = e.entries[e.position];
        return true;
    }

    void FindClose(FindHandle handle) override {
        if (open_.erase(handle) == 0) ADD_FAILURE() << "FindClose on a handle that is not open";
    }

    void SetCurrentFolder(const std::string& folder) { currentFolder_ = folder; }

    // An absolute path as it is; a relative one taken name by name from the current folder, "."
    // staying and ".." going up.
    AnsiString FullPath(const AnsiString& path) override {
        if (path.empty()) return "";
        if (RootLength(path) >= 3) return path;
        AnsiString full = currentFolder_;
        for (const AnsiString& part : Ancestry(path)) {
            const AnsiString name = FolderName(part);
            if (name == "..") {
                if (!ParentFolder(full).empty()) full = ParentFolder(full);
            } else if (name != ".") {
                full = JoinPath(full, name);
            }
        }
        return full;
    }

    std::size_t OpenEnumerations() const { return open_.size(); }

    std::vector<std::string> driveQueries;  // every DriveType argument, in order
    std::vector<std::string> patterns;  // every FindFirst argument, in order

private:
    struct Enumeration {
        std::string pattern;
        std::vector<DirEntry> entries;
        std::size_t position = 0;
    };

    // Folders are kept by their path without a trailing separator; a root as "C:".
    static std::string Key(const std::string& folder) {
        const std::string key = WithoutTrailingSeparator(folder);
        return key.size() == 3 && key[1] == ':' ? key.substr(0, 2) : key;
    }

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
    std::string currentFolder_ = "C:\\";
};

}  // namespace setup::gamefolder::testing
