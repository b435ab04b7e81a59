/*
 * Tests the parser that turns the text of a form description into a tree of ObjectDesc, each with
 * its properties, child objects and line number. The parser knows the syntax alone: names,
 * numbers, strings, sets and nesting, not which properties exist. Valid texts are checked through
 * the tree they give, malformed ones through the exact message of the EFormDescriptionError. The
 * second argument of ParseFormDescription is the source name, which the messages put before the
 * line number, as in "T(2): expected a value".
 */
#include "toolkit/FormDescription.h"

#include <gtest/gtest.h>

namespace setup::forms {
namespace {

using Kind = Value::Kind;
using namespace std::string_literals;

// The property of that name, or null.
const Property* Find(const ObjectDesc& object, std::string_view name) {
    // The result points into the object's own list, so the description must outlive it. At most
    // one property can match, because the parser refuses a name that appears twice. Several tests
    // use the result without a null check, so a missing property there is a crash and not a failed
    // expectation.
    for (const Property& p : object.properties)
        if (p.name == name) return &p;
    return nullptr;
}

TEST(FormDescription, ParsesFormWithNestedControls) {
    const ObjectDesc form = ParseFormDescription(
        "\xEF\xBB\xBF"  // a byte order mark is skipped
        "# the main window\r\n"
        "object Form1: TForm1\r\n"
        "  Left = 576\r\n"
        "  Top = -696\r\n"
        "\r\n"
        "  Caption = '『カルドネア』アップデーター'\r\n"
        "  Font.Name = 'ＭＳ Ｐゴシック'\r\n"
        "  Font.Style = []\r\n"
        "  Anchors = [akLeft, akTop]\r\n"
        "  OldCreateOrder = True\r\n"
        "  object Image1: TImage\r\n"
        "    Width = 512\r\n"
        "  end\r\n"
        "    # comment between objects, indented\r\n"
        "  object Button1: TButton\r\n"
        "    Caption = 'it''s ''quoted'''\r\n"
        "    OnClick = Button1Click\r\n"
        "  end\r\n"
        "end\r\n",
        "TFORM1");
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    EXPECT_EQ(form.line, 2);
    // The form's own properties alone; those of Image1 and Button1 stay with the children. A
    // dotted name such as Font.Name is one property under its full name.
    ASSERT_EQ(form.properties.size(), 7u);
    EXPECT_EQ(form.properties[0].name, "Left");
    EXPECT_EQ(form.properties[0].value.integer, 576);
    EXPECT_EQ(form.properties[1].value.integer, -696);
    EXPECT_EQ(form.properties[2].value.kind, Kind::String);
    EXPECT_EQ(form.properties[2].value.text, "『カルドネア』アップデーター");
    EXPECT_EQ(form.properties[2].line, 6);
    EXPECT_EQ(Find(form, "Font.Name")->value.text, "ＭＳ Ｐゴシック");
    // An empty set is still a set, told apart by its kind and not by its items.
    EXPECT_EQ(Find(form, "Font.Style")->value.kind, Kind::Set);
    EXPECT_TRUE(Find(form, "Font.Style")->value.items.empty());
    EXPECT_EQ(Find(form, "Anchors")->value.items, (std::vector<std::string>{"akLeft", "akTop"}));
    // The parser has no boolean kind. True is a plain identifier here, and its meaning is left to
    // whoever reads the property.
    EXPECT_EQ(Find(form, "OldCreateOrder")->value.kind, Kind::Identifier);
    EXPECT_EQ(Find(form, "OldCreateOrder")->value.text, "True");
    EXPECT_EQ(Find(form, "Missing"), nullptr);
    ASSERT_EQ(form.children.size(), 2u);
    EXPECT_EQ(form.children[0].name, "Image1");
    EXPECT_EQ(form.children[0].className, "TImage");
    // Inside a string two quotes stand for one. Of the three at the end of the source text, the
    // first two give a quote and the third closes the string.
    EXPECT_EQ(Find(form.children[1], "Caption")->value.text, "it's 'quoted'");
    EXPECT_EQ(Find(form.children[1], "OnClick")->value.text, "Button1Click");
}

TEST(FormDescription, IntegerLimits) {
    // The lowest value has a magnitude one above the highest, so it cannot be read as a positive
    // int and then negated. The text also ends without a line break after "end".
    const ObjectDesc form =
        ParseFormDescription("object A: TA\n Min = -2147483648\n Max = 2147483647\n Zero = -0\nend", "T");
    EXPECT_EQ(Find(form, "Min")->value.integer, INT32_MIN);
    EXPECT_EQ(Find(form, "Max")->value.integer, INT32_MAX);
    EXPECT_EQ(Find(form, "Zero")->value.integer, 0);
}

TEST(FormDescription, EmptyStringAndTrailingComments) {
    // The two quotes here are an opening and a closing one, not a doubled quote inside a string.
    // Comments and empty lines may follow the last "end".
    const ObjectDesc form = ParseFormDescription("object A: TA\n  Caption = ''\nend\n# done\n\n", "T");
    EXPECT_EQ(Find(form, "Caption")->value.kind, Kind::String);
    EXPECT_EQ(Find(form, "Caption")->value.text, "");
}

// Strings are UTF-8 to the last code point: the first and last of each encoded length, and those
// beside the surrogates, read back as they were written.
TEST(FormDescription, AcceptsEveryCodePointOfUtf8) {
    const char* const texts[] = {
        "\xC2\x80",  // U+0080
        "\xDF\xBF",  // U+07FF
        "\xE0\xA0\x80",  // U+0800
        "\xED\x9F\xBF",  // U+D7FF
        "\xEE\x80\x80",  // U+E000
        "\xEF\xBF\xBF",  // U+FFFF
        "\xF0\x90\x80\x80",  // U+10000
        "\xF0\xA0\xAE\xB7",  // U+20BB7, 𠮷 as in a family name
        "\xF0\xBF\xBF\xBF",  // U+3FFFF
        "\xF1\x80\x80\x80",  // U+40000
        "\xF1\x8F\xBF\xBF",  // U+4FFFF
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
    };
    for (const char* text : texts) {
        // Printed in escaped form, since some of these characters do not show in a log.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        // Caught here so that a refused text is reported and the remaining ones are still tried.
        try {
            const ObjectDesc form =
                ParseFormDescription("object A: TA\n  Caption = '" + std::string(text) + "'\nend\n", "T");
            EXPECT_EQ(Find(form, "Caption")->value.text, text);
        } catch (const EFormDescriptionError& e) {
            ADD_FAILURE() << e.Message();
        }
    }
}

// Each malformed text must be refused with the source name and the line of the fault.
TEST(FormDescription, RefusesMalformedText) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "T(1): no object"},
        {"# only a comment\n", "T(2): no object"},
        {"Left = 1\n", "T(1): expected 'object'"},
        {"object A: TA\n", "T(1): object 'A' has no 'end'"},
        {"object A: TA\n object B: TB\n end\n", "T(1): object 'A' has no 'end'"},
        {"end\n", "T(1): 'end' without an open object"},
        {"object A: TA\nend\nobject B: TB\nend\n", "T(3): text after the end of the form"},
        {"object A: TA\nend\nLeft = 1\n", "T(3): text after the end of the form"},
        {"object A TA\nend\n", "T(1): expected ':' after the object name"},
        {"object A:\nend\n", "T(1): expected a class name"},
        {"object : TA\nend\n", "T(1): expected an object name"},
        {"object A: TA extra\nend\n", "T(1): unexpected text after the class name"},
        {"object A: TA\nend now\n", "T(2): unexpected text after 'end'"},
        {"object A: TA\n Left 1\nend\n", "T(2): expected '=' after the property name"},
        {"object A: TA\n Left =\nend\n", "T(2): expected a value"},
        {"object A: TA\n Left = 1 2\nend\n", "T(2): unexpected text after the value"},
        {"object A: TA\n Left = 12px\nend\n", "T(2): unexpected character after a number"},
        {"object A: TA\n Left = -\nend\n", "T(2): expected digits"},
        {"object A: TA\n Left = 2147483648\nend\n", "T(2): integer out of range"},
        {"object A: TA\n Left = -2147483649\nend\n", "T(2): integer out of range"},
        {"object A: TA\n Left = 99999999999999999999999\nend\n", "T(2): integer out of range"},
        {"object A: TA\n Caption = 'open\nend\n", "T(2): unterminated string"},
        {"object A: TA\n Caption = 'a''\nend\n", "T(2): unterminated string"},
        {"object A: TA\n Caption = '\xff'\nend\n", "T(2): string is not valid UTF-8"},
        {"object A: TA\n Caption = '\x80'\nend\n", "T(2): string is not valid UTF-8"},  // a lone continuation byte
        {"object A: TA\n Caption = '\xC0\xAF'\nend\n", "T(2): string is not valid UTF-8"},  // overlong "/"
        {"object A: TA\n Caption = '\xED\xA0\x80'\nend\n", "T(2): string is not valid UTF-8"},  // surrogate
        {"object A: TA\n Caption = '\xE3\x81'\nend\n", "T(2): string is not valid UTF-8"},  // cut short
        {"object A: TA\n Style = [fsBold\nend\n", "T(2): expected ']' closing the set"},
        {"object A: TA\n Style = [fsBold,]\nend\n", "T(2): expected an identifier in the set"},
        {"object A: TA\n Style = [1]\nend\n", "T(2): expected an identifier in the set"},
        {"object A: TA\n Font. = 1\nend\n", "T(2): expected a name after '.'"},
        {"object A: TA\n 1Left = 1\nend\n", "T(2): expected a property name"},
        {"object A: TA\n Left = 1\n Left = 2\nend\n", "T(3): property 'Left' appears twice"},
        {"object A: TA\n object B: TB\n end\n object B: TC\n end\nend\n", "T(4): object 'B' appears twice"},
        {"object A: TA\n Left = 1\0\nend\n"s, "T(2): NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // An error of another type is not caught, and so fails the whole test.
            ParseFormDescription(c.text, "T");
            ADD_FAILURE() << "accepted";
        } catch (const EFormDescriptionError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(FormDescription, RefusesNestingBeyondTheLimit) {
    std::string text;
    for (int i = 0; i <= kMaxDepth; ++i) text += "object A" + std::to_string(i) + ": T\n";
    try {
        ParseFormDescription(text, "T");
        FAIL() << "accepted";
    } catch (const EFormDescriptionError& e) {
        EXPECT_EQ(e.Message(), "T(" + std::to_string(kMaxDepth + 1) + "): objects nested too deeply");
    }
    std::string deepest;
    // Exactly at the limit, and closed properly, the same nesting is accepted.
    for (int i = 0; i < kMaxDepth; ++i) deepest += "object A" + std::to_string(i) + ": T\n";
    for (int i = 0; i < kMaxDepth; ++i) deepest += "end\n";
    EXPECT_NO_THROW(ParseFormDescription(deepest, "T"));
}

}  // namespace
}  // namespace setup::forms
