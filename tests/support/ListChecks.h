// Checks of a list for the tests, which show the whole list when they fail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace setup::test {

// EXPECT_TRUE(Holds(list, item)): an element of the list equals the item.
template <typename List, typename Item>
::testing::AssertionResult Holds(const List& list, const Item& item) {
    if (std::find(std::begin(list), std::end(list), item) != std::end(list)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(list) << " does not hold "
                                         << ::testing::PrintToString(item);
}

// EXPECT_TRUE(AllEqual(list, item)): every element of the list, if any, equals the item.
template <typename List, typename Item>
::testing::AssertionResult AllEqual(const List& list, const Item& item) {
    if (std::all_of(std::begin(list), std::end(list), [&](const auto& element) { return element == item; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << ::testing::PrintToString(list) << " holds another than "
                                         << ::testing::PrintToString(item);
}

}  // namespace setup::test
