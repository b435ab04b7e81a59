/*
 * Emulates a registry with two maps: one holds each key's values under its folded path below the
 * current user, the other ties open handles to such paths. Handle-based calls first turn the
 * handle into a path, then read or change the key map, so two handles on one key see the same
 * values. Path-based helpers reach the same map without needing a handle from the caller. Closing
 * a handle drops only the handle, and the key and its values stay.
 */
#include "MemoryRegistry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace setup::gamefolder::testing {
namespace {

// Lies below the first handle given out (0x100), so it can't collide with one. It is never entered
// in handles_, so OpenKeys doesn't count it.
constexpr RegistryApi::Key kCurrentUser = 1;

}  // namespace

MemoryRegistry::Path MemoryRegistry::Fold(const AnsiString& text) { return AsciiUpperCase(text); }

MemoryRegistry::Path MemoryRegistry::Join(const Path& parent, const AnsiString& name) {
    return parent.empty() ? Fold(name) : parent + "\\" + Fold(name);
}

// An empty path means the root, while null means the handle isn't open. The pointer for an opened
// key points into handles_ and dies when that handle is closed.
const MemoryRegistry::Path* MemoryRegistry::PathOf(Key key) const {
    static const Path root;
    if (key == kCurrentUser) return &root;
    const auto it = handles_.find(key);
    return it == handles_.end() ? nullptr : &it->second;
}

RegistryApi::Key MemoryRegistry::Open(const Path& path) {
    const Key key = nextHandle_++;
    handles_[key] = path;
    return key;
}

RegistryApi::Key MemoryRegistry::CurrentUser() { return kCurrentUser; }

bool MemoryRegistry::CreateKey(Key parent, const AnsiString& name, Key& opened) {
    const Path* base = PathOf(parent);
    if (base == nullptr) return false;
    Path path = *base;
    if (name.empty()) {  // the parent itself, opened once more
        opened = Open(path);
        return true;
    }
    // Every key on the way exists afterwards, as with RegCreateKeyExA.
    std::size_t start = 0;
    // For "Software\ROKEM" the ends are 8 and 14: the first pass makes SOFTWARE, the second
    // SOFTWARE\ROKEM, and start becomes 15, past the size. A failure at an empty name leaves the
    // keys made before it.
    while (start <= name.size()) {
        const auto end = std::min(name.find('\\', start), name.size());
        if (end == start) return false;  // an empty name in the path
        path = Join(path, name.substr(start, end - start));
        keys_[path];
        start = end + 1;
    }
    opened = Open(path);
    return true;
}

bool MemoryRegistry::OpenKey(Key parent, const AnsiString& name, Key& opened) {
    const Path* base = PathOf(parent);
    if (base == nullptr) return false;
    const Path path = Join(*base, name);
    if (!keys_.count(path)) return false;
    opened = Open(path);
    return true;
}

bool MemoryRegistry::QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                                std::uint32_t& size) {
    const Path* path = PathOf(key);
    if (path == nullptr) return false;
    const Value* value = FindValue(*path, name);
    if (value == nullptr) return false;
    const auto needed = static_cast<std::uint32_t>(value->data.size());
    type = value->type;
    // A null buffer asks only for type and size. A short one fails but still reports the size
    // needed, so the caller can retry when the value grew between its two queries.
    if (data != nullptr && size < needed) {
        size = needed;
        return false;
    }
    if (data != nullptr && needed > 0) std::memcpy(data, value->data.data(), needed);
    size = needed;
    return true;
}

bool MemoryRegistry::SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) {
    const Path* path = PathOf(key);
    if (path == nullptr || (data == nullptr && size > 0)) return false;
    keys_[*path][Fold(name)] = Value{type, std::vector<std::uint8_t>(data, data + size)};
    return true;
}

void MemoryRegistry::CloseKey(Key key) { handles_.erase(key); }

bool MemoryRegistry::KeyExists(const AnsiString& path) const { return keys_.count(Fold(path)) != 0; }

const MemoryRegistry::Value* MemoryRegistry::FindValue(const AnsiString& path, const AnsiString& name) const {
    const auto key = keys_.find(Fold(path));
    if (key == keys_.end()) return nullptr;
    const auto value = key->second.find(Fold(name));
    return value == key->second.end() ? nullptr : &value->second;
}

std::size_t MemoryRegistry::ValueCount(const AnsiString& path) const {
    const auto key = keys_.find(Fold(path));
    return key == keys_.end() ? 0 : key->second.size();
}

void MemoryRegistry::PutValue(const AnsiString& path, const AnsiString& name, Value value) {
    Key key = 0;
    // This call is virtual, so failCreate in FaultyRegistry can stop it, and then nothing is
    // stored. The value itself bypasses SetValue and so ignores failSet.
    if (!CreateKey(kCurrentUser, path, key)) return;
    CloseKey(key);
    keys_[Fold(path)][Fold(name)] = std::move(value);
}

}  // namespace setup::gamefolder::testing
