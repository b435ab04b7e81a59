// The search on real folder trees on the drives with-test-drives.sh gives the prefix: the cases
// shared with the scripted search (SearchCases.h).
#include "RealSystem.h"
#include "SearchCases.h"

namespace setup::gamefolder::testing {
namespace {

class SearchOnDrives : public RealTwin {};
TEST_P(SearchOnDrives, Holds) { RunCase(); }
INSTANTIATE_TEST_SUITE_P(Twin, SearchOnDrives, ::testing::ValuesIn(SearchTwinCases()), TwinCaseName);

}  // namespace
}  // namespace setup::gamefolder::testing
