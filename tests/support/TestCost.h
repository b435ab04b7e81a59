// How dear one try of an enumerating test is in this build: the tests that walk a large space (the
// cut points of an update, the bit flips of a payload) take from here how much of it they walk.
#pragma once

namespace test {

// Cheap natively, where a try takes microseconds to milliseconds; dear under the sanitizers; dearest
// under Wine, where every call of the file system is a round trip to the Wine server, and the
// 32-bit build's processes are emulated besides.
enum class Cost { Cheap, Dear, Dearest };

#if defined(_WIN32)
inline constexpr Cost kCost = Cost::Dearest;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr Cost kCost = Cost::Dear;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr Cost kCost = Cost::Dear;
#else
inline constexpr Cost kCost = Cost::Cheap;
#endif
#else
inline constexpr Cost kCost = Cost::Cheap;
#endif

}  // namespace test
