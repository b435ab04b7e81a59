// The registry calls the game folder setting needs, one virtual per Win32 call, so that the
// ini-style accessor above them (RegIniFile.h) is the same code on every build:
//   Windows  the system registry (Registry_win.cpp)
//   native   none: every call fails (Registry_posix.cpp); tests pass a store of their own
// Values are raw bytes with a Win32 type code; nothing here interprets them.
#pragma once

#include <cstdint>

#include "base/TextCodec.h"

namespace setup::gamefolder {

// Win32 value type codes (winnt.h); Registry_win.cpp checks that they agree.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

class RegistryApi {
public:
    using Key = std::uintptr_t;  // an open key; 0 is never one

    virtual ~RegistryApi() = default;

    // HKEY_CURRENT_USER; never closed.
    virtual Key CurrentUser() = 0;
    // RegCreateKeyExA: opens parent\name, first creating it (non-volatile) and any missing key
    // on the way; KEY_ALL_ACCESS. False when it fails.
    virtual bool CreateKey(Key parent, const AnsiString& name, Key& opened) = 0;
    // RegOpenKeyExA with KEY_ALL_ACCESS. False when the key is missing or cannot be opened.
    virtual bool OpenKey(Key parent, const AnsiString& name, Key& opened) = 0;
    // RegQueryValueExA. With data null: sets type and size (bytes) only. Otherwise copies at most
    // size bytes to data and sets size to the bytes written; false when the value is missing or
    // the data does not fit (size then says what it needs).
    virtual bool QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                            std::uint32_t& size) = 0;
    // RegSetValueExA. False when it fails.
    virtual bool SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                          std::uint32_t size) = 0;
    // RegCloseKey.
    virtual void CloseKey(Key key) = 0;
};

// The registry of this process: the system's on Windows; natively one where every call fails.
RegistryApi& SystemRegistry();

// Closes an open key on every way out of a scope.
class ScopedKey {
public:
    ScopedKey(RegistryApi& registry, RegistryApi::Key key) : registry_(registry), key_(key) {}
    ~ScopedKey() {
        if (key_ != 0) registry_.CloseKey(key_);
    }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    RegistryApi::Key Get() const { return key_; }

private:
    RegistryApi& registry_;
    RegistryApi::Key key_;
};

}  // namespace setup::gamefolder
