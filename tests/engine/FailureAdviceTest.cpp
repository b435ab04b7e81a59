/*
 * Checks the texts a player sees when saving fails: sizes rounded in a chosen direction, and a
 * system error turned into its own sentence plus advice. Both tests walk a table and name the
 * failing row with SCOPED_TRACE. The error codes are first mapped to an obstacle, and that
 * obstacle decides whether advice must follow the sentence.
 */
#include "engine/FailureAdvice.h"

#include <gtest/gtest.h>

namespace setup::engine {
namespace {

// A need is never shown smaller than it is and free room never larger, at every unit's edge.
TEST(ReadableSize, RoundsTheNeedUpAndTheFreeRoomDown) {
    constexpr std::uint64_t K = 1024, M = K * K, G = M * K;
    struct Case {
        std::uint64_t bytes;
        const char* down;
        const char* up;
    };
    // 613767 bytes are 599.4 KB, hence 599 down and 600 up. The unit follows from the byte count
    // before rounding, so G - 1 rounded up reads 1024.0 MB and not 1.0 GB.
    const Case cases[] = {
        {0, "0 バイト", "0 バイト"},
        {1023, "1023 バイト", "1023 バイト"},
        {K, "1 KB", "1 KB"},
        {K + 1, "1 KB", "2 KB"},
        {613767, "599 KB", "600 KB"},
        {M - 1, "1023 KB", "1024 KB"},
        {M, "1.0 MB", "1.0 MB"},
        {M + 1, "1.0 MB", "1.1 MB"},
        {12 * M + M / 2, "12.5 MB", "12.5 MB"},
        {G - 1, "1023.9 MB", "1024.0 MB"},
        {G, "1.0 GB", "1.0 GB"},
        {3 * G + G / 4, "3.2 GB", "3.3 GB"},
        {~std::uint64_t{0}, "17179869183.9 GB", "17179869184.0 GB"},  // no overflow at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ReadableSize(c.bytes, Rounding::Down), c.down);
        EXPECT_EQ(ReadableSize(c.bytes, Rounding::Up), c.up);
    }
}

// The codes of one obstacle share its advice; a code with none gets the system's sentence alone.
TEST(FailureDetails, GroupsTheCodesByWhatThePlayerCanDo) {
    const struct {
        SystemError error;
        Obstacle obstacle;
    } cases[] = {
        {win32::kSharingViolation, Obstacle::FileInUse},
        {win32::kLockViolation, Obstacle::FileInUse},
        {win32::kUnableToRemoveReplaced, Obstacle::FileInUse},
        {win32::kHandleDiskFull, Obstacle::NoRoom},
        {win32::kDiskFull, Obstacle::NoRoom},
        {win32::kFileNotFound, Obstacle::FolderGone},
        {win32::kPathNotFound, Obstacle::FolderGone},
        {win32::kAccessDenied, Obstacle::AccessDenied},
        {win32::kWriteProtect, Obstacle::WriteProtected},
        {win32::kGenFailure, Obstacle::Other},
        {win32::kUnableToMoveReplacement, Obstacle::Other},
        {win32::kUnableToMoveReplacement2, Obstacle::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ObstacleOf(c.error), c.obstacle);
        const std::string details = FailureDetails(c.error);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(details.rfind(SystemErrorText(c.error), 0), 0u);
        // A line break marks advice after the system's sentence; Obstacle::Other must have none.
        EXPECT_EQ(details.find('\n') != std::string::npos, c.obstacle != Obstacle::Other) << details;
    }
    EXPECT_EQ(FailureDetails(win32::kNoError), "");
}

}  // namespace
}  // namespace setup::engine
