// A registry kept in memory, for the setting's logic on every build, and a base for tests that need
// a registry call to fail on demand. Like Win32: key and value names compare without regard to
// ASCII letter case, a key path may hold several names joined by "\", data is kept as the raw bytes
// it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "gamefolder/Registry.h"

namespace setup::gamefolder::testing {

class MemoryRegistry : public RegistryApi {
public:
    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };

    Key CurrentUser() override;
    bool CreateKey(Key parent, const AnsiString& name, Key& opened) override;
    bool OpenKey(Key parent, const AnsiString& name, Key& opened) override;
    bool QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                    std::uint32_t& size) override;
    bool SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override;
    void CloseKey(Key key) override;

    // Direct access by path below HKEY_CURRENT_USER ("Software\ROKEM\KLDN").
    bool KeyExists(const AnsiString& path) const;
    const Value* FindValue(const AnsiString& path, const AnsiString& name) const;
    void PutValue(const AnsiString& path, const AnsiString& name, Value value);  // makes the key
    // The number of values of the key at path; 0 when there is no such key.
    std::size_t ValueCount(const AnsiString& path) const;
    // Keys opened and not yet closed.
    std::size_t OpenKeys() const { return handles_.size(); }

private:
    using Path = AnsiString;  // folded to upper case, names joined by "\"
    static Path Fold(const AnsiString& text);
    static Path Join(const Path& parent, const AnsiString& name);
    const Path* PathOf(Key key) const;
    Key Open(const Path& path);

    std::map<Path, std::map<Path, Value>> keys_;  // key path -> value name -> value
    std::map<Key, Path> handles_;
    Key nextHandle_ = 0x100;
};

// The store with calls failing on demand.
class FaultyRegistry : public MemoryRegistry {
public:
    std::function<bool(Key parent, const AnsiString& name)> failCreate;
    bool failSet = false;
    std::function<void(MemoryRegistry&)> beforeDataRead;  // runs between the size and the data query

    bool CreateKey(Key parent, const AnsiString& name, Key& opened) override {
        if (failCreate && failCreate(parent, name)) return false;
        return MemoryRegistry::CreateKey(parent, name, opened);
    }
    bool SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override {
        return !failSet && MemoryRegistry::SetValue(key, name, type, data, size);
    }
    bool QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                    std::uint32_t& size) override {
        if (data != nullptr && beforeDataRead) beforeDataRead(*this);
        return MemoryRegistry::QueryValue(key, name, type, data, size);
    }
};

}  // namespace setup::gamefolder::testing
