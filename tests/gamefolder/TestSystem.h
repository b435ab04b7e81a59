// What a case shared by the two sides of the game folder tests runs on. Natively it is a scripted
// file system and an in-memory registry (ScriptedSystem.h); under Wine the drives that
// with-test-drives.sh prepares and Wine's registry (RealSystem.h). Both sides look alike:
//   B:      a CD-ROM holding the game's executable: never searched
//   C:      the system's fixed drive, without the executable
//   D:, E:  fixed, empty when a case starts
//   H:      fixed, with hostile trees: H:\loop\back and H:\loop\again are links back to H:\loop and
//           H:, and the fifth level of H:\deep (50 characters a name) holds the executable past the
//           length an enumeration accepts
//   Z:      a network drive (holding the executable, as Wine's view of the build folder does)
// The registry holds no Software\ROKEM and the current folder is C:\ when a case starts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/TextCodec.h"
#include "gamefolder/GameFolderSystem.h"

namespace setup::gamefolder::testing {

// A registry value as it is stored: its type code and its data bytes.
using RawValue = std::pair<std::uint32_t, std::string>;

class TestSystem {
public:
    virtual ~TestSystem() = default;

    // Makes each path in order on D: or E:: "D:\Games\" a folder, "D:\Games\KLDN.EXE" an empty
    // file. A failure is fatal to the case.
    virtual void Make(const std::vector<AnsiString>& paths) = 0;
    // Gives an entry already made the hidden and system attributes.
    virtual void HideAsSystem(const AnsiString& path) = 0;
    virtual void SetCurrentFolder(const AnsiString& folder) = 0;

    // The parts the game folder logic is given: the registry below, and the drives and folders
    // above with the current folder.
    virtual GameFolderSystem Parts() = 0;

    // The registry below HKEY_CURRENT_USER, by key path ("Software\ROKEM\KLDN").
    virtual void MakeKey(const AnsiString& path) = 0;
    virtual void PutValue(const AnsiString& path, const AnsiString& name, std::uint32_t type,
                          const std::string& data) = 0;
    virtual std::optional<RawValue> Value(const AnsiString& path, const AnsiString& name) = 0;
    virtual bool KeyExists(const AnsiString& path) = 0;
    virtual std::size_t ValueCount(const AnsiString& path) = 0;
    // From now on the subkey KLDN of Software\ROKEM cannot be created. Before the setting is
    // first read or stored.
    virtual void MakeSubkeyUncreatable() = 0;
};

// One shared case: run against either side's system.
struct TwinCase {
    std::string name;  // letters, digits and "_": a test name
    std::function<void(TestSystem&)> run;
};

inline std::string TwinCaseName(const ::testing::TestParamInfo<TwinCase>& info) { return info.param.name; }
inline void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

}  // namespace setup::gamefolder::testing
