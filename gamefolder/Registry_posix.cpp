// Native build: there is no registry. Every call fails as a key that cannot be opened does, so a
// read gives its default and a write raises; the tests pass a store of their own.
#include "gamefolder/Registry.h"

namespace setup::gamefolder {
namespace {

class NoRegistry : public RegistryApi {
public:
    Key CurrentUser() override { return kRoot; }
    bool CreateKey(Key, const AnsiString&, Key&) override { return false; }
    bool OpenKey(Key, const AnsiString&, Key&) override { return false; }
    bool QueryValue(Key, const AnsiString&, std::uint32_t&, std::uint8_t*, std::uint32_t&) override { return false; }
    bool SetValue(Key, const AnsiString&, std::uint32_t, const std::uint8_t*, std::uint32_t) override { return false; }
    void CloseKey(Key) override {}

private:
    static constexpr Key kRoot = 1;  // never opened, never closed
};

}  // namespace

RegistryApi& SystemRegistry() {
    static NoRegistry none;
    return none;
}

}  // namespace setup::gamefolder
