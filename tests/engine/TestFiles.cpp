/*
 * Reads the file whole through ReadBytes and compares it with the expected bytes, reporting only
 * the sizes and the first differing offset.
 */
#include "TestFiles.h"

#include <algorithm>

namespace setup::engine::test {

::testing::AssertionResult FileHolds(const AnsiString& path, const std::string& expected) {
    const auto actual = ReadBytes(path);
    if (!actual) return ::testing::AssertionFailure() << path << " cannot be read";
    if (*actual == expected) return ::testing::AssertionSuccess();
    // Stops at the end of the shorter side, so "abc" against "abcd" reports offset 3.
    const auto diff = std::mismatch(actual->begin(), actual->end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << path << " holds " << actual->size() << " bytes, expected "
                                         << expected.size() << "; first difference at offset "
                                         << (diff.first - actual->begin());
}

}  // namespace setup::engine::test
