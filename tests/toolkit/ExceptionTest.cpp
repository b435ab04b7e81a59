/*
 * Checks the texts of the toolkit's exceptions and that they can be caught as their base types.
 */
#include "toolkit/Exception.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(Exception, MessagesCarryTheirArgumentConvertedFromAnsi) {
    // The path goes in as ANSI and the message is expected as UTF-8, so the Japanese folder name
    // shows whether the conversion took place.
    const AnsiString path = Utf8ToAnsi("C:\\ゲーム\\mg_gra3.mbl");
    EXPECT_EQ(EFCreateError(path).Message(), "ファイル C:\\ゲーム\\mg_gra3.mbl を作成できません");
    EXPECT_EQ(EResNotFound("GRA3").Message(), "GRA3 リソースが見つかりません");
    EXPECT_EQ(ERegistryException::InvalidDataType("GameDir").Message(), "'GameDir' のデータ型が不正です");
    EXPECT_EQ(ERegistryException::CreateKeyFailed("KLDN").Message(), "キー KLDN の作成に失敗しました");
}

TEST(Exception, FamilyCanBeCaughtAtItsRoot) {
    auto raise = [] { throw EWriteError(); };
    try {
        raise();
        FAIL() << "nothing was thrown";
    } catch (const EStreamError& e) {
        // Caught as the base type, the exception still carries the text of the derived one.
        EXPECT_EQ(std::string(e.what()), "ストリームへの書き込みエラー");
    }
    EXPECT_THROW(throw EFCreateError("x"), Exception);
}

}  // namespace
}  // namespace setup
