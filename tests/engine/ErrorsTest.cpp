// The engine's errors: the texts the user reads, with paths converted from the ANSI code page, and
// their place in the family (a failed write is a stream error, and every one is an Exception).
#include <gtest/gtest.h>

#include <string>

#include "base/Exception.h"
#include "engine/PayloadCheck.h"
#include "engine/StreamErrors.h"

namespace setup {
namespace {

TEST(EngineErrors, MessagesCarryTheirArgumentConvertedFromAnsi) {
    const AnsiString path = Utf8ToAnsi("C:\\ゲーム\\mg_gra3.mbl");
    EXPECT_EQ(EFCreateError(path).Message(), "ファイル C:\\ゲーム\\mg_gra3.mbl を作成できません");
    EXPECT_EQ(EPayloadDamaged("DAT2").Message(), "DAT2 リソースのデータが壊れています");
}

TEST(EngineErrors, FamilyCanBeCaughtAtItsRoot) {
    auto raise = [] { throw EWriteError(); };
    try {
        raise();
        FAIL() << "nothing was thrown";
    } catch (const EStreamError& e) {
        EXPECT_EQ(std::string(e.what()), "ストリームへの書き込みエラー");
    }
    EXPECT_THROW(throw EFCreateError("x"), Exception);
    EXPECT_THROW(throw EPayloadDamaged("GRA3"), Exception);
}

}  // namespace
}  // namespace setup
