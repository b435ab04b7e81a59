// An ini-style view of one registry key under HKEY_CURRENT_USER: "sections" are its subkeys and
// "identifiers" their values. Made for one read or one write and destroyed at once, so no key
// stays open between accesses.
#pragma once

#include "base/Exception.h"
#include "base/TextCodec.h"
#include "gamefolder/Registry.h"

namespace setup {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
    static ERegistryException CreateKeyFailed(const AnsiString& keyName) {
        return ERegistryException(FormatErrorMessage("キー %s の作成に失敗しました", keyName));
    }
    static ERegistryException SetValueFailed(const AnsiString& valueName) {
        return ERegistryException(FormatErrorMessage("'%s' の設定に失敗しました", valueName));
    }
    static ERegistryException InvalidDataType(const AnsiString& valueName) {
        return ERegistryException(FormatErrorMessage("'%s' のデータ型が不正です", valueName));
    }
    static ERegistryException GetValueFailed(const AnsiString& valueName) {
        return ERegistryException(FormatErrorMessage("'%s' の取得に失敗しました", valueName));
    }
};

}  // namespace setup

namespace setup::gamefolder {

class TRegIniFile {
public:
    // Opens HKEY_CURRENT_USER\keyName of registry, creating it when missing, for a read as well as
    // a write. A failure is not reported here: reads then give their default, writes raise.
    TRegIniFile(const AnsiString& keyName, RegistryApi& registry);
    ~TRegIniFile();
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    // The string value ident of the subkey section, cut at its first NUL byte. defaultValue when
    // the subkey or the value is missing or cannot be opened; the subkey is not created.
    // REG_EXPAND_SZ comes back as stored. Raises ERegistryException when the value is of another
    // type or its data cannot be read once its size is known.
    AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue);

    // Stores value + one NUL as the REG_SZ value ident of the subkey section, creating the subkey
    // when missing. Raises ERegistryException when the subkey cannot be created or opened, or the
    // value cannot be set.
    void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);

private:
    RegistryApi& registry_;
    RegistryApi::Key key_ = 0;
};

}  // namespace setup::gamefolder
