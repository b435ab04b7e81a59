#include "gamefolder/RegIniFile.h"

#include <algorithm>
#include <limits>

namespace setup::gamefolder {

TRegIniFile::TRegIniFile(const AnsiString& keyName, RegistryApi& registry) : registry_(registry) {
    RegistryApi::Key key = 0;
    if (registry_.CreateKey(registry_.CurrentUser(), keyName, key)) key_ = key;
}

TRegIniFile::~TRegIniFile() {
    if (key_ != 0) registry_.CloseKey(key_);
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) {
    if (key_ == 0) return defaultValue;
    RegistryApi::Key opened = 0;
    if (!registry_.OpenKey(key_, section, opened)) return defaultValue;
    const ScopedKey sub(registry_, opened);

    std::uint32_t type = 0, size = 0;
    if (!registry_.QueryValue(sub.Get(), ident, type, nullptr, size)) return defaultValue;
    if (type != kRegSz && type != kRegExpandSz) throw ERegistryException::InvalidDataType(ident);
    if (size == 0) return "";

    // The data is whatever the registry holds: it need not end in a NUL, and it may have
    // changed since its size was asked. Only the bytes the second call reports are used.
    AnsiString data(size, '\0');
    std::uint32_t got = size;
    if (!registry_.QueryValue(sub.Get(), ident, type, reinterpret_cast<std::uint8_t*>(data.data()), got))
        throw ERegistryException::GetValueFailed(ident);
    if (type != kRegSz && type != kRegExpandSz) throw ERegistryException::InvalidDataType(ident);
    data.resize(std::min(got, size));
    const auto nul = data.find('\0');
    if (nul != AnsiString::npos) data.resize(nul);
    return data;
}

void TRegIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    RegistryApi::Key opened = 0;
    if (key_ == 0 || !registry_.CreateKey(key_, section, opened)) throw ERegistryException::CreateKeyFailed(section);
    const ScopedKey sub(registry_, opened);

    // c_str() holds the terminating NUL that the registry is given with the text.
    if (value.size() >= std::numeric_limits<std::uint32_t>::max() ||
        !registry_.SetValue(sub.Get(), ident, kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                            static_cast<std::uint32_t>(value.size() + 1)))
        throw ERegistryException::SetValueFailed(ident);
}

}  // namespace setup::gamefolder
