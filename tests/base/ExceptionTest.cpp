// The root of the error family: texts the user reads, with names and paths converted from the ANSI
// code page, and one root every error is caught at. The classes of the other layers are tested
// beside their throwers.
#include <gtest/gtest.h>

#include <string>

#include "base/Exception.h"

namespace setup {
namespace {

TEST(Exception, MessagesCarryTheirArgumentConvertedFromAnsi) {
    const AnsiString path = Utf8ToAnsi("C:\\ゲーム\\mg_gra3.mbl");
    EXPECT_EQ(FormatErrorMessage("ファイル %s を作成できません", path),
              "ファイル C:\\ゲーム\\mg_gra3.mbl を作成できません");
    EXPECT_EQ(EResNotFound(Utf8ToAnsi("ゲーム")).Message(), "ゲーム リソースが見つかりません");
}

TEST(Exception, FamilyCanBeCaughtAtItsRoot) {
    try {
        throw EResNotFound("GRA3");
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "GRA3 リソースが見つかりません");
        EXPECT_EQ(e.Details(), "");
    }
    try {
        throw Exception("ファイル", "理由です。\n押してください。");
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル");
    }
}

TEST(Exception, FormatFillsTheOnePlaceholder) {
    EXPECT_EQ(FormatErrorMessage("キー %s の作成", "KLDN"), "キー KLDN の作成");
    EXPECT_EQ(FormatErrorMessage("%s", ""), "");
    EXPECT_EQ(FormatErrorMessage("no placeholder", "x"), "no placeholder");
}

}  // namespace
}  // namespace setup
