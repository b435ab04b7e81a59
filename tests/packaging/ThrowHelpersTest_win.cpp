// The runtime's throw helpers as the shipped executables link them
// (app/runtime/ThrowHelpers_win.cpp): still exceptions, of the kinds their callers
// catch, with the library's message.
#include <gtest/gtest.h>

#include <bits/functexcept.h>

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

std::string MessageOf(void (*fault)()) {
    try {
        fault();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(ThrowHelpers, MisuseIsAnExceptionWithTheLibrarysMessage) {
    // Numbers and texts formatted as the library's own formatter does.
    EXPECT_EQ(MessageOf([] { (void)std::string("abc").at(7); }),
              "basic_string::at: __n (which is 7) >= this->size() (which is 3)");
    EXPECT_EQ(MessageOf([] { (void)std::vector<int>(2).at(65535); }),
              "vector::_M_range_check: __n (which is 65535) >= this->size() (which is 2)");
    EXPECT_EQ(MessageOf([] { std::__throw_out_of_range_fmt("%s: 100%% of %zu", "f", std::size_t{0}); }),
              "f: 100% of 0");
    EXPECT_EQ(MessageOf([] { std::__throw_logic_error("plain"); }), "plain");
}

TEST(ThrowHelpers, LongMessageIsCutNotOverrun) {
    const std::string message = MessageOf([] {
        static const std::string longText(1000, 'x');
        std::__throw_out_of_range_fmt("%s%s", longText.c_str(), longText.c_str());
    });
    EXPECT_GT(message.size(), 100u);
    EXPECT_LT(message.size(), 1000u);
    EXPECT_EQ(message.find_first_not_of('x'), std::string::npos);
}

// Whoever handles running out of memory (MemoryStream) also handles a size beyond max_size.
TEST(ThrowHelpers, SizeNothingCanHoldIsBadAlloc) {
    std::vector<char> bytes;
    EXPECT_THROW(bytes.reserve(bytes.max_size() + 1), std::bad_alloc);
    std::string text;
    EXPECT_THROW(text.reserve(text.max_size() + 1), std::bad_alloc);
    EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
    EXPECT_THROW(std::__throw_bad_array_new_length(), std::bad_array_new_length);
}

}  // namespace
