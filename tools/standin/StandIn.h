// Stand-in game data. The real game files are not part of the sources; these files of the same
// sizes take their place in every build that is not given the real ones. They are made from fixed
// seeds with integer arithmetic only, so every machine makes the same bytes, and they are built to
// pack about as well as the real files (about 2.3 to 1): a small indexed picture for "GRA3"; for
// "DAT2", records, Shift-JIS message text, tile maps and sampled sound.
// Like the real files, each begins with one non-zero byte and three zero bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Made by the build: kStandIns, the resource name, target file and size (decodedSize) of each
// stand-in in the order of installation, as resources/payloads/manifest.txt lists them; and
// kStandInPayloads, whether the stand-ins are the payloads embedded.
#include "StandInRecords.h"

namespace setup::standin {

// The stand-in content for a resource name of kStandIns, of the size it gives. Throws
// std::invalid_argument for any other name, and for a payload of the manifest that has no maker
// here yet: a new payload needs its own (StandIn.cpp) before the build can make the stand-ins.
std::vector<std::uint8_t> MakeStandIn(std::string_view resourceName);

}  // namespace setup::standin
