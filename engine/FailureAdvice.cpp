#include "engine/FailureAdvice.h"

namespace setup::engine {

// Whole sentences, not pieced together at run time: the texts read as they are written here.
#define PRESS_AGAIN "もう一度 [アップデート開始] を押してください。"

const char* ObstacleAdvice(Obstacle obstacle) {
    switch (obstacle) {
    case Obstacle::FileInUse:
        return "『カルドネア』か別のプログラムがこのファイルを使用中です。『カルドネア』と、"
               "そのファイルを使うプログラムを終了してから、" PRESS_AGAIN;
    case Obstacle::NoRoom:
        return "不要なファイルを削除して空きを作ってから、" PRESS_AGAIN;
    case Obstacle::FolderGone:
        return "ゲームのフォルダーが見つかりません。[アップデート先変更] でゲームのフォルダーを選び直してください。";
    case Obstacle::AccessDenied:
        return "このファイルかフォルダーへの書き込みが許可されていないか、ファイルが読み取り専用です。"
               "ファイルの読み取り専用を外すか、管理者として実行してから、" PRESS_AGAIN;
    case Obstacle::WriteProtected:
        return "ディスクが書き込み禁止になっています。書き込みできるようにしてから、" PRESS_AGAIN;
    case Obstacle::Other:
        break;
    }
    return nullptr;
}

Obstacle ObstacleOf(SystemError error) {
    switch (error) {
    case win32::kSharingViolation:
    case win32::kLockViolation:
    case win32::kUnableToRemoveReplaced:
        return Obstacle::FileInUse;
    case win32::kHandleDiskFull:
    case win32::kDiskFull:
        return Obstacle::NoRoom;
    case win32::kFileNotFound:
    case win32::kPathNotFound:
        return Obstacle::FolderGone;
    case win32::kAccessDenied:
        return Obstacle::AccessDenied;
    case win32::kWriteProtect:
        return Obstacle::WriteProtected;
    default:
        return Obstacle::Other;
    }
}

std::string FailureDetails(SystemError error) {
    if (error == win32::kNoError) return {};
    std::string details = SystemErrorText(error);
    if (const char* advice = ObstacleAdvice(ObstacleOf(error))) {
        details += '\n';
        details += advice;
    }
    return details;
}

std::string NoRoomDetails(const AnsiString& volume, std::uint64_t neededBytes, std::uint64_t freeBytes) {
    // Half-width space between a figure's Latin unit and the Japanese that follows, none after "バイト".
    const auto append = [](std::string& text, std::uint64_t bytes, Rounding rounding) {
        text += ReadableSize(bytes, rounding);
        if (static_cast<unsigned char>(text.back()) < 0x80) text += ' ';
    };
    std::string details = SystemErrorText(win32::kDiskFull);
    details += '\n';
    details += AnsiToUtf8(volume);
    details += " の空きは ";
    append(details, freeBytes, Rounding::Down);
    details += "ですが、アップデートには ";
    append(details, neededBytes, Rounding::Up);
    details += "必要です。\n";
    details += ObstacleAdvice(Obstacle::NoRoom);
    return details;
}

std::string NotKeptDetails(const AnsiString& path) {
    return AnsiToUtf8(path) +
           " の新しい内容を書き込んだあとで読み戻したところ、書き込んだとおりになっていませんでした。"
           "ディスクが書き込んだデータを正しく保存できていません。ゲームのファイルは変更していません。\n"
           "ゲームを別のドライブに移すか、このドライブのエラー チェックをしてから、" PRESS_AGAIN;
}

std::string ReadableSize(std::uint64_t bytes, Rounding rounding) {
    constexpr std::uint64_t kKilo = 1024;
    if (bytes < kKilo) return std::to_string(bytes) + " バイト";
    const auto divide = [rounding](std::uint64_t n, std::uint64_t unit) {
        // Adding unit - 1 lifts any remainder to the next whole: 1,025 bytes become 2 KB, while
        // 2,048 stay 2 KB.
        return rounding == Rounding::Up ? (n + unit - 1) / unit : n / unit;
    };
    // Whole kilobytes below a megabyte; above, tenths of a megabyte or gigabyte, which stay short.
    if (bytes < kKilo * kKilo) return std::to_string(divide(bytes, kKilo)) + " KB";
    // The unit is chosen before rounding, so one byte below a gigabyte, rounded up, reads "1024.0
    // MB".
    const bool giga = bytes >= kKilo * kKilo * kKilo;
    const std::uint64_t unit = giga ? kKilo * kKilo * kKilo : kKilo * kKilo;
    // Only the remainder is rounded. 13,000,000 bytes are 12 whole megabytes and 417,088 bytes, or
    // 3.98 tenths: 12.3 MB down, 12.4 MB up. A remainder rounded up to ten tenths carries into the
    // whole part.
    const std::uint64_t tenths = bytes / unit * 10 + divide(bytes % unit * 10, unit);  // no overflow
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (giga ? " GB" : " MB");
}

}  // namespace setup::engine

#undef PRESS_AGAIN
