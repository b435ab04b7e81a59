#include "engine/FailureAdvice.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace setup::engine {
namespace {

// The system's own sentence for code, asked of the system here rather than through the program;
// natively there is none, and the program names the code.
std::string SystemSentence(SystemError code) {
#ifdef _WIN32
    wchar_t text[1024];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             static_cast<DWORD>(std::size(text)), nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    char utf8[4096];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(bytes));
#else
    return "Windows error " + std::to_string(code);
#endif
}

// Words of each obstacle's advice: what the player is told to do about it.
const char* AdviceWords(Obstacle obstacle) {
    switch (obstacle) {
    case Obstacle::FileInUse:
        return "を終了してから";
    case Obstacle::NoRoom:
        return "不要なファイルを削除して";
    case Obstacle::FolderGone:
        return "ゲームのフォルダーを選び直して";
    case Obstacle::AccessDenied:
        return "読み取り専用を外すか、管理者として実行して";
    case Obstacle::WriteProtected:
        return "書き込みできるようにして";
    case Obstacle::Other:
        break;
    }
    return nullptr;
}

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
        const std::size_t lineEnd = details.find('\n');
        EXPECT_EQ(details.substr(0, lineEnd), SystemSentence(c.error));
        if (const char* advice = AdviceWords(c.obstacle)) {
            ASSERT_NE(lineEnd, std::string::npos) << details;
            EXPECT_NE(details.find(advice, lineEnd), std::string::npos) << details;
            EXPECT_EQ(details.find('\n', lineEnd + 1), std::string::npos) << "one line of advice: " << details;
        } else {
            EXPECT_EQ(lineEnd, std::string::npos) << details;
        }
    }
    EXPECT_EQ(FailureDetails(win32::kNoError), "");
}

}  // namespace
}  // namespace setup::engine
