#include "gamefolder/GameFolderSetting.h"

#include "base/Path.h"
#include "gamefolder/RegIniFile.h"

namespace setup::gamefolder {
namespace {

const char kKey[] = "Software\\ROKEM";
const char kSection[] = "KLDN";
const char kValueName[] = "GameDir";

}  // namespace

AnsiString ReadGameFolder() {
    TRegIniFile ini(kKey);
    return ini.ReadString(kSection, kValueName, "");
}

void StoreGameFolder(const AnsiString& folder) {
    TRegIniFile ini(kKey);
    AnsiString value = folder;
    AppendSeparator(value);  // a drive root chosen as "C:\" is stored so, not as "C:\\"
    ini.WriteString(kSection, kValueName, value);
}

}  // namespace setup::gamefolder
