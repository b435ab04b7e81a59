/*
 * Forwards registry calls to the ANSI Win32 functions, passing handles off as integer keys and
 * reducing error codes to true or false. A successful open hands the caller a key to give back to
 * CloseKey; a failed one leaves the caller's key untouched.
 */
#include <windows.h>

#include "gamefolder/Registry.h"

namespace setup::gamefolder {
namespace {

static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegBinary == REG_BINARY && kRegDword == REG_DWORD &&
              kRegMultiSz == REG_MULTI_SZ);

// Both casts keep the same bits, so a null HKEY is key 0.
HKEY ToHkey(RegistryApi::Key key) { return reinterpret_cast<HKEY>(key); }
RegistryApi::Key FromHkey(HKEY key) { return reinterpret_cast<RegistryApi::Key>(key); }

class Win32Registry : public RegistryApi {
public:
    Key CurrentUser() override { return FromHkey(HKEY_CURRENT_USER); }

    bool CreateKey(Key parent, const AnsiString& name, Key& opened) override {
        HKEY key = nullptr;
        if (RegCreateKeyExA(ToHkey(parent), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        opened = FromHkey(key);
        return true;
    }

    bool OpenKey(Key parent, const AnsiString& name, Key& opened) override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(ToHkey(parent), name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
        opened = FromHkey(key);
        return true;
    }

    bool QueryValue(Key key, const AnsiString& name, std::uint32_t& type, std::uint8_t* data,
                    std::uint32_t& size) override {
        // DWORD is unsigned long, a distinct type from std::uint32_t, so the API needs locals of
        // its own.
        DWORD t = 0, n = size;
        const LONG result = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &t, data, &n);
        // Copied out on failure too: with 4 bytes offered for a 10-byte value, the call fails with
        // ERROR_MORE_DATA and size becomes 10.
        type = t;
        size = n;
        return result == ERROR_SUCCESS;
    }

    bool SetValue(Key key, const AnsiString& name, std::uint32_t type, const std::uint8_t* data,
                  std::uint32_t size) override {
        return RegSetValueExA(ToHkey(key), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
    }

    void CloseKey(Key key) override { RegCloseKey(ToHkey(key)); }
};

}  // namespace

RegistryApi& SystemRegistry() {
    static Win32Registry registry;
    return registry;
}

}  // namespace setup::gamefolder
