// The error family across the layers: each class beside its thrower, one root, the texts the
// user reads with names and paths converted from the ANSI code page.
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "engine/PayloadCheck.h"
#include "engine/ResourceStream.h"
#include "engine/StreamErrors.h"
#include "gamefolder/RegIniFile.h"

namespace setup {
namespace {

TEST(Exception, MessagesCarryTheirArgumentConvertedFromAnsi) {
    const AnsiString path = Utf8ToAnsi("C:\\ゲーム\\mg_gra3.mbl");
    EXPECT_EQ(EFCreateError(path).Message(), "ファイル C:\\ゲーム\\mg_gra3.mbl を作成できません");
    EXPECT_EQ(EResNotFound("GRA3").Message(), "GRA3 リソースが見つかりません");
    EXPECT_EQ(EPayloadDamaged("DAT2").Message(), "DAT2 リソースのデータが壊れています");
    EXPECT_EQ(ERegistryException::InvalidDataType("GameDir").Message(), "'GameDir' のデータ型が不正です");
    EXPECT_EQ(ERegistryException::CreateKeyFailed("KLDN").Message(), "キー KLDN の作成に失敗しました");
}

TEST(Exception, FamilyCanBeCaughtAtItsRoot) {
    auto raise = [] { throw EWriteError(); };
    try {
        raise();
        FAIL() << "nothing was thrown";
    } catch (const EStreamError& e) {
        EXPECT_EQ(std::string(e.what()), "ストリームへの書き込みエラー");
    }
    EXPECT_THROW(throw EFCreateError("x"), Exception);
    EXPECT_THROW(throw ERegistryException::GetValueFailed("GameDir"), Exception);
}

TEST(Exception, FormatFillsTheOnePlaceholder) {
    EXPECT_EQ(FormatErrorMessage("キー %s の作成", "KLDN"), "キー KLDN の作成");
    EXPECT_EQ(FormatErrorMessage("%s", ""), "");
    EXPECT_EQ(FormatErrorMessage("no placeholder", "x"), "no placeholder");
}

}  // namespace
}  // namespace setup
