#include "toolkit/ErrorBox.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

namespace setup {
namespace {

TEST(ErrorBoxText, AppendsAPeriodOnlyAfterACharacterAboveIt) {
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        // A Japanese last character is one character whose first byte is above "."
        {"ファイル C:\\Games\\mg_gra3.mbl を作成できません", "ファイル C:\\Games\\mg_gra3.mbl を作成できません."},
        {"GRA3 リソースが見つかりません", "GRA3 リソースが見つかりません."},
        {"ｶﾀｶﾅ", "ｶﾀｶﾅ."},  // half-width katakana
        {"絵文字😀", "絵文字😀."},  // four-byte character
        {"Already ended.", "Already ended."},
        {"(in brackets)", "(in brackets)"},  // ")" is 0x29
        {"trailing space ", "trailing space "},
        {"dash-", "dash-"},  // "-" is 0x2D, just below "."
        {"slash/", "slash/."},  // "/" is 0x2F, just above
        {"x", "x."},
        {"0", "0."},
        {".", "."},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

// The period rule is the message's; the lines below it are shown as they are, after one empty line.
TEST(ErrorBoxText, DetailsFollowTheMessageAfterAnEmptyLine) {
    EXPECT_EQ(ErrorBoxText("ファイル D:\\g\\mg_data2.mbl を作成できません", "理由です。\n押してください。"),
              "ファイル D:\\g\\mg_data2.mbl を作成できません.\n\n理由です。\n押してください。");
    EXPECT_EQ(ErrorBoxText("ストリームへの書き込みエラー", ""), "ストリームへの書き込みエラー.");
}

}  // namespace
}  // namespace setup
