#include "gamefolder/GameFolderSetting.h"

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
    ini.WriteString(kSection, kValueName, folder + "\\");
}

}  // namespace setup::gamefolder
