#include "engine/FailureAdvice.h"

namespace setup::engine {
namespace {

constexpr const char* kPressAgain = "もう一度 [アップデート開始] を押してください。";

std::string Advice(Obstacle obstacle) {
    switch (obstacle) {
    case Obstacle::FileInUse:
        return std::string("『カルドネア』か別のプログラムがこのファイルを使用中です。『カルドネア』と、"
                           "そのファイルを使うプログラムを終了してから、") +
               kPressAgain;
    case Obstacle::NoRoom:
        return std::string("不要なファイルを削除して空きを作ってから、") + kPressAgain;
    case Obstacle::FolderGone:
        return "ゲームのフォルダーが見つかりません。[アップデート先変更] でゲームのフォルダーを選び直してください。";
    case Obstacle::AccessDenied:
        return std::string("このファイルかフォルダーへの書き込みが許可されていないか、ファイルが読み取り専用です。"
                           "ファイルの読み取り専用を外すか、管理者として実行してから、") +
               kPressAgain;
    case Obstacle::WriteProtected:
        return std::string("ディスクが書き込み禁止になっています。書き込みできるようにしてから、") + kPressAgain;
    case Obstacle::Other:
        break;
    }
    return {};
}

}  // namespace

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
    if (const std::string advice = Advice(ObstacleOf(error)); !advice.empty()) details += "\n" + advice;
    return details;
}

std::string NoRoomDetails(const AnsiString& volume, std::uint64_t neededBytes, std::uint64_t freeBytes) {
    // Half-width space between a figure's Latin unit and the Japanese that follows, none after "バイト".
    const auto size = [](std::uint64_t bytes, Rounding rounding) {
        std::string text = ReadableSize(bytes, rounding);
        return static_cast<unsigned char>(text.back()) < 0x80 ? text + " " : text;
    };
    return SystemErrorText(win32::kDiskFull) + "\n" + AnsiToUtf8(volume) + " の空きは " + size(freeBytes, Rounding::Down) +
           "ですが、アップデートには " + size(neededBytes, Rounding::Up) + "必要です。\n" + Advice(Obstacle::NoRoom);
}

std::string ReadableSize(std::uint64_t bytes, Rounding rounding) {
    constexpr std::uint64_t kKilo = 1024;
    if (bytes < kKilo) return std::to_string(bytes) + " バイト";
    const auto divide = [rounding](std::uint64_t n, std::uint64_t unit) {
        return rounding == Rounding::Up ? (n + unit - 1) / unit : n / unit;
    };
    // Whole kilobytes below a megabyte; above, tenths of a megabyte or gigabyte, which stay short.
    if (bytes < kKilo * kKilo) return std::to_string(divide(bytes, kKilo)) + " KB";
    const bool giga = bytes >= kKilo * kKilo * kKilo;
    const std::uint64_t unit = giga ? kKilo * kKilo * kKilo : kKilo * kKilo;
    const std::uint64_t tenths = bytes / unit * 10 + divide(bytes % unit * 10, unit);  // no overflow
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (giga ? " GB" : " MB");
}

}  // namespace setup::engine
