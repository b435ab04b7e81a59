#include "gamefolder/GameFolderSetting.h"

#include "base/Path.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

const char kKey[] = "Software\\ROKEM";
const char kSection[] = "KLDN";
const char kValueName[] = "GameDir";

}  // namespace

AnsiString ReadGameFolder() { return ReadGameFolder(TheSystem()); }

AnsiString ReadGameFolder(const GameFolderSystem& system) {
    TRegIniFile ini(kKey, system.registry);
    return ini.ReadString(kSection, kValueName, "");
}

void StoreGameFolder(const AnsiString& folder) { StoreGameFolder(folder, TheSystem()); }

void StoreGameFolder(const AnsiString& folder, const GameFolderSystem& system) {
    TRegIniFile ini(kKey, system.registry);
    AnsiString value = folder;
    AppendSeparator(value);  // a drive root chosen as "C:\" is stored so, not as "C:\\"
    ini.WriteString(kSection, kValueName, value);
}

}  // namespace setup::gamefolder
