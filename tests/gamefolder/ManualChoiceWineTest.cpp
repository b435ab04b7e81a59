// The manual choice with a scripted folder dialog over real folders on drive D: and Wine's
// registry: the cases shared with the scripted file system (ManualChoiceCases.h).
#include "ManualChoiceCases.h"
#include "RealSystem.h"

namespace setup::gamefolder::testing {
namespace {

class ManualChoiceOnDisk : public RealTwin {};
TEST_P(ManualChoiceOnDisk, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, ManualChoiceOnDisk, ::testing::ValuesIn(ManualChoiceTwinCases()), TwinCaseName);

}  // namespace
}  // namespace setup::gamefolder::testing
