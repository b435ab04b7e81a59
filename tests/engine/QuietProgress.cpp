// For the test programs that decode payloads: the decoder's progress marks would fill the log with
// thousands of dots.
#include <gtest/gtest.h>

#include "engine/PayloadDecoder.h"

namespace setup::engine {
namespace {

class QuietProgress : public ::testing::Environment {
    void SetUp() override {
        ProgressMark = [] {};
    }
};
const auto* const quietProgress = ::testing::AddGlobalTestEnvironment(new QuietProgress);

}  // namespace
}  // namespace setup::engine
