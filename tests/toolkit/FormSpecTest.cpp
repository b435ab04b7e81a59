/*
 * Tests the way of a form from its description to its place on the screen. Read takes a text
 * through parsing, ReadFormSpec, the encoded image and its decoding, and then checks it against
 * the bindings, so a value expected in these tests has survived the whole trip. Refused
 * descriptions are judged by their exact message, whichever step raised it. The image tests spoil
 * the bytes or the values between encoding and decoding. The last tests give FormSpec values to
 * PlaceForm and LayoutDpi, which calculate position, size and density without any window.
 */
#include "toolkit/FormSpec.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/FormBindings.h"
#include "toolkit/FormImage.h"
#include "toolkit/FormReader.h"

namespace setup::forms {
namespace {

// The members and handlers of a form like the destination dialog: two buttons, a label, an image.
Bindings DialogBindings() {
    // Every member listed here must have a control of the same name and kind in the description,
    // or the check fails. Handlers are different: they may go unused, but a description may name
    // no others.
    Bindings b;
    b.members = {{"Button1", ControlKind::Button},
                 {"Button2", ControlKind::Button},
                 {"Label1", ControlKind::Label},
                 {"Image1", ControlKind::Image}};
    b.handlers = {"FormCreate", "FormShow", "Button1Click"};
    return b;
}

// The way of a description into the program: read on the build machine, carried as its image,
// decoded and checked against the bindings when the form loads.
FormSpec Read(const std::string& text, const Bindings& bindings = DialogBindings()) {
    // The image must carry the line numbers too, because CheckBindings runs on the decoded form
    // and still names the line of a control or handler in its messages. An error from any of the
    // steps leaves this function.
    const std::string image = EncodeFormImage(ReadFormSpec(ParseFormDescription(text, "T"), "T"), "T");
    FormSpec form = DecodeFormImage(image, "T");
    CheckBindings(form, "TDialog", bindings, "T");
    return form;
}

const std::string kControls =
    "  object Button1: TButton\n  end\n"
    "  object Button2: TButton\n  end\n"
    "  object Label1: TLabel\n  end\n"
    "  object Image1: TImage\n  end\n";

TEST(FormSpec, ReadsTheFormAndItsControls) {
    const FormSpec form = Read(
        "object Dialog: TDialog\n"
        "  Left = 192\n  Top = -7\n  ClientWidth = 418\n  ClientHeight = 169\n"
        "  BorderStyle = bsDialog\n  Position = poDesigned\n"
        "  Caption = 'アップデート先の変更'\n  Color = clWhite\n"
        "  Font.Charset = DEFAULT_CHARSET\n  Font.Color = 255\n  Font.Height = -16\n"
        "  Font.Name = 'Tahoma'\n  Font.Style = [fsBold, fsUnderline]\n"
        "  OldCreateOrder = False\n  TextHeight = 12\n  Scaled = False\n  PixelsPerInch = 120\n"
        "  Visible = True\n  OnCreate = FormCreate\n  OnShow = FormShow\n"
        "  object Label1: TLabel\n    Left = 8\n    Caption = ''\n    AutoSize = False\n    Visible = False\n  end\n"
        "  object Button2: TButton\n    Top = 112\n    Width = 91\n    Height = 33\n    Caption = '手動設定'\n"
        "    TabOrder = 1\n    Enabled = False\n    OnClick = Button1Click\n  end\n"
        "  object Button1: TButton\n  end\n"
        "  object Image1: TImage\n    Width = 512\n  end\n"
        "end\n");
    EXPECT_EQ(form.name, "Dialog");
    EXPECT_EQ(form.left, 192);
    EXPECT_EQ(form.top, -7);
    // The outer size stays unset when the client size is given. The two are kept apart because a
    // description may not mix them.
    EXPECT_EQ(form.width, std::nullopt);
    EXPECT_EQ(form.clientWidth, 418);
    EXPECT_EQ(form.clientHeight, 169);
    EXPECT_EQ(form.borderStyle, TFormBorderStyle::bsDialog);
    EXPECT_EQ(form.caption, "アップデート先の変更");
    EXPECT_EQ(form.color, clWhite);
    EXPECT_EQ(form.font.Charset, kDefaultCharset);
    EXPECT_EQ(form.font.Color, 255);
    EXPECT_EQ(form.font.Height, -16);
    EXPECT_EQ(form.font.Name, "Tahoma");
    EXPECT_EQ(form.font.Style, unsigned{fsBold | fsUnderline});
    EXPECT_FALSE(form.scaled);
    EXPECT_EQ(form.pixelsPerInch, 120);
    EXPECT_TRUE(form.visible);
    EXPECT_EQ(form.onCreate.name, "FormCreate");
    EXPECT_EQ(form.onShow.name, "FormShow");
    // The lines stay with the form, for the bindings' check of the loading program.
    EXPECT_EQ(form.className, "TDialog");
    EXPECT_EQ(form.line, 1);
    // Counted in the text above, where many source lines hold several description lines: OnCreate
    // is on 20, OnShow on 21, Label1 on 22, and Button2 on 28 after the five lines that follow
    // Label1's first.
    EXPECT_EQ(form.onCreate.line, 20);
    EXPECT_EQ(form.onShow.line, 21);
    EXPECT_EQ(form.controls.at(0).line, 22);
    EXPECT_EQ(form.controls.at(1).line, 28);

    ASSERT_EQ(form.controls.size(), 4u);  // in the description's order
    const ControlSpec& label = form.controls[0];
    EXPECT_EQ(label.kind, ControlKind::Label);
    EXPECT_EQ(label.name, "Label1");
    EXPECT_EQ(label.left, 8);
    // An empty caption that was written is a value, unlike the caption of the bare button below,
    // which was left out and is nullopt. The image has to keep that difference.
    EXPECT_EQ(label.caption, "");
    EXPECT_EQ(label.autoSize, false);
    EXPECT_EQ(label.visible, false);
    const ControlSpec& button = form.controls[1];
    EXPECT_EQ(button.kind, ControlKind::Button);
    EXPECT_EQ(button.name, "Button2");
    EXPECT_EQ(button.top, 112);
    EXPECT_EQ(button.width, 91);
    EXPECT_EQ(button.height, 33);
    EXPECT_EQ(button.caption, "手動設定");
    EXPECT_EQ(button.tabOrder, 1);
    EXPECT_EQ(button.enabled, false);
    EXPECT_EQ(button.onClick.name, "Button1Click");
    EXPECT_EQ(button.onClick.line, 35);
    // What the description does not say stays nullopt, so the code that makes the control can tell
    // "not given" from false, 0 or an empty text. A handler that was not given has an empty name
    // instead.
    const ControlSpec& bare = form.controls[2];
    EXPECT_EQ(bare.caption, std::nullopt);
    EXPECT_EQ(bare.tabOrder, std::nullopt);
    EXPECT_EQ(bare.enabled, std::nullopt);
    EXPECT_EQ(bare.visible, std::nullopt);
    EXPECT_EQ(bare.onClick.name, "");
    EXPECT_EQ(form.controls[3].kind, ControlKind::Image);
    EXPECT_EQ(form.controls[3].width, 512);
}

TEST(FormSpec, DefaultsOfABareForm) {
    // The controls are there just to satisfy the bindings; the form itself sets no property.
    const FormSpec form = Read("object Dialog: TDialog\n" + kControls + "end\n");
    const TFont font;
    EXPECT_EQ(form.caption, "");
    EXPECT_EQ(form.left, std::nullopt);
    EXPECT_EQ(form.clientWidth, std::nullopt);
    // Unlike the position and the size, which stay unset, the colour, border, font and density get
    // a definite value when they are left out.
    EXPECT_EQ(form.color, clBtnFace);
    EXPECT_EQ(form.borderStyle, TFormBorderStyle::bsSizeable);
    EXPECT_EQ(form.font.Name, font.Name);
    EXPECT_EQ(form.font.Charset, kShiftJisCharset);
    EXPECT_EQ(form.font.Height, -12);
    EXPECT_EQ(form.font.Color, clWindowText);
    EXPECT_EQ(form.font.Style, 0u);
    EXPECT_TRUE(form.scaled);
    EXPECT_EQ(form.pixelsPerInch, 96);
    EXPECT_FALSE(form.visible);
    EXPECT_EQ(form.onCreate.name, "");
    EXPECT_EQ(form.onShow.name, "");
}

// Each description says one thing the form cannot mean; the message names the source and line.
TEST(FormSpec, RefusesWhatItDoesNotKnow) {
    const std::string head = "object Dialog: TDialog\n";
    const std::string end = kControls + "end\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // Several texts hold one control and lack the other bound members, yet expect the message
    // about that control. So each control's own faults must be found before missing members are
    // looked for. With a sound Button1 alone, the first missing member in the order of the
    // bindings is named, Button2. Mixing outer and client sizes is refused even across the two
    // directions, Width with ClientHeight, and is reported at the form's first line because
    // neither property is wrong by itself. The densities 23 and 961 lie just outside the accepted
    // range.
    const Case cases[] = {
        {"object Dialog: TOther\n" + end, "T(1): the description is of class TOther, not TDialog"},
        {head + "  Widht = 10\n" + end, "T(2): unknown property Widht of Dialog"},
        {head + "  Left = '10'\n" + end, "T(2): Left needs a number"},
        {head + "  Caption = 5\n" + end, "T(2): Caption needs a string"},
        {head + "  BorderStyle = 'bsDialog'\n" + end, "T(2): BorderStyle needs a name"},
        {head + "  BorderStyle = bsNone\n" + end, "T(2): unsupported BorderStyle 'bsNone'"},
        {head + "  Position = poScreenCenter\n" + end, "T(2): only Position = poDesigned is supported"},
        {head + "  Color = clPurple\n" + end, "T(2): unknown colour 'clPurple'"},
        {head + "  Font.Color = [clBlack]\n" + end, "T(2): Font.Color needs a name"},
        {head + "  Font.Charset = GB2312_CHARSET\n" + end, "T(2): unknown character set 'GB2312_CHARSET'"},
        {head + "  Font.Style = fsBold\n" + end, "T(2): Font.Style needs a set"},
        {head + "  Font.Style = [fsBold, fsShadow]\n" + end, "T(2): unknown font style 'fsShadow'"},
        {head + "  Font.Size = 9\n" + end, "T(2): unknown property Font.Size of Dialog"},
        {head + "  Scaled = Maybe\n" + end, "T(2): Scaled needs True or False"},
        {head + "  OldCreateOrder = 1\n" + end, "T(2): OldCreateOrder needs a name"},
        {head + "  TextHeight = True\n" + end, "T(2): TextHeight needs a number"},
        {head + "  PixelsPerInch = 23\n" + end, "T(2): PixelsPerInch out of range"},
        {head + "  PixelsPerInch = 961\n" + end, "T(2): PixelsPerInch out of range"},
        {head + "  OnShow = FormPaint\n" + end, "T(2): no handler 'FormPaint' registered for OnShow"},
        {head + "  OnCreate = 'FormCreate'\n" + end, "T(2): OnCreate needs a name"},
        {head + "  Width = 5\n  ClientHeight = 5\n" + end,
         "T(1): Dialog has both Width/Height and ClientWidth/ClientHeight"},
        {head + "  Height = 5\n  ClientWidth = 5\n" + end,
         "T(1): Dialog has both Width/Height and ClientWidth/ClientHeight"},
        // Controls.
        {head + kControls + "  object Button3: TButton\n  end\nend\n", "T(10): no member bound to control Button3"},
        {head + "  object Button1: TButton\n  end\nend\n",
         "T(1): member Button2 is bound but the description has no such control"},
        {head + "  object Button1: TLabel\n  end\nend\n", "T(2): control Button1 is a TLabel, its member is not"},
        {head + "  object Button1: TEdit\n  end\nend\n", "T(2): unknown control class TEdit"},
        {head + "  object Button1: TButton\n    object Label1: TLabel\n    end\n  end\nend\n",
         "T(3): Button1 cannot hold controls"},
        {head + "  object Button1: TButton\n    OnClick = Button9Click\n  end\nend\n",
         "T(3): no handler 'Button9Click' registered for OnClick"},
        {head + "  object Button1: TButton\n    AutoSize = True\n  end\nend\n",
         "T(3): unknown property AutoSize of Button1"},
        {head + "  object Label1: TLabel\n    TabOrder = 1\n  end\nend\n", "T(3): unknown property TabOrder of Label1"},
        {head + "  object Label1: TLabel\n    OnClick = Button1Click\n  end\nend\n",
         "T(3): unknown property OnClick of Label1"},
        {head + "  object Label1: TLabel\n    Enabled = True\n  end\nend\n",
         "T(3): unknown property Enabled of Label1"},
        {head + "  object Image1: TImage\n    Caption = 'x'\n  end\nend\n", "T(3): unknown property Caption of Image1"},
        {head + "  object Image1: TImage\n    Visible = 0\n  end\nend\n", "T(3): Visible needs a name"},
        {head + "  object Button1: TButton\n    TabOrder = first\n  end\nend\n", "T(3): TabOrder needs a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Read(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EFormDescriptionError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The program reads only what the build wrote: an image cut short, running on, or holding a value
// no description gives is refused before any of it is used.
TEST(FormImage, RefusesAnImageCutShortRunningOnOrHoldingImpossibleValues) {
    // Holds a control with a caption, a tab order and a handler, so that the cuts below also fall
    // inside optional values and strings. The bindings are not checked here, so one control is
    // enough.
    const std::string image = EncodeFormImage(
        ReadFormSpec(ParseFormDescription("object Dialog: TDialog\n  Caption = 'x'\n  ClientWidth = 1\n" +
                                              std::string("  object Button1: TButton\n    Caption = 'OK'\n") +
                                              "    TabOrder = 0\n    OnClick = Button1Click\n  end\nend\n",
                                          "T"),
                     "T"),
        "T");
    // True only for this exact message, which has no line number because an image has no lines. An
    // accepted image gives false, and an error of another type ends the test.
    const auto refused = [](const std::string& bytes) {
        try {
            DecodeFormImage(bytes, "T");
        } catch (const EFormDescriptionError& e) {
            return e.Message() == "T: not a form image";
        }
        return false;
    };
    ASSERT_NO_THROW(DecodeFormImage(image, "T"));
    // Tries every shorter length from the empty image to one byte less than the whole. The
    // unspoiled image was accepted just before, so the missing bytes are the sole reason to
    // refuse.
    for (std::size_t n = 0; n < image.size(); ++n) EXPECT_TRUE(refused(image.substr(0, n))) << n;
    EXPECT_TRUE(refused(image + '\0'));
    // Replaces the first four bytes with four others, so the length stays right and the refusal
    // must come from the mark at the start.
    EXPECT_TRUE(refused("SFI2" + image.substr(4)));

    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer.
        void (*spoil)(FormSpec&);
    };
    const Case cases[] = {
        {"a fourth control kind", [](FormSpec& f) { f.controls[0].kind = static_cast<ControlKind>(3); }},
        {"a third border style", [](FormSpec& f) { f.borderStyle = static_cast<TFormBorderStyle>(2); }},
        {"an unknown font style", [](FormSpec& f) { f.font.Style = 16; }},
        {"no density", [](FormSpec& f) { f.pixelsPerInch = 0; }},
        {"a density above the range", [](FormSpec& f) { f.pixelsPerInch = kMaxPixelsPerInch + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoded anew for each case, so that the changes do not add up and each image has a
        // single fault.
        FormSpec form = DecodeFormImage(image, "T");
        c.spoil(form);
        // The encoding happens outside the lambda's try block, so the encoder must write these
        // values without complaint. Refusing them is the decoder's part.
        EXPECT_TRUE(refused(EncodeFormImage(form, "T")));
    }
    FormSpec huge = DecodeFormImage(image, "T");
    // 0x10000 is 65536 characters, one more than sixteen bits can count. The encoder must throw
    // here and not write a shortened length.
    huge.caption.assign(0x10000, 'x');
    EXPECT_THROW(EncodeFormImage(huge, "T"), EFormDescriptionError);
}

// The style is the set's items and nothing else: the two windows' "Font.Style = []" is plain.
TEST(FormSpec, FontStyleHoldsExactlyTheItemsOfTheSet) {
    struct Case {
        const char* set;
        unsigned style;
    };
    // The items are combined as bits, so order does not matter and a repeated item changes
    // nothing: adding fsUnderline twice instead would give a different style.
    const Case cases[] = {
        {"[]", 0},
        {"[fsItalic]", fsItalic},
        {"[fsStrikeOut, fsBold]", fsStrikeOut | fsBold},
        {"[fsUnderline, fsUnderline]", fsUnderline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(Read("object Dialog: TDialog\n  Font.Style = " + std::string(c.set) + "\n" + kControls + "end\n")
                      .font.Style,
                  c.style);
    }
}

TEST(FormSpec, NumbersStandForColoursAndCharacterSets) {
    // Adding 2^32 to -16777201 gives 4278190095, which is 0xFF00000F, the same value as the name
    // clBtnFace. Such a colour has to be written as a negative number, because the parser refuses
    // integers above 2147483647.
    const FormSpec form =
        Read("object Dialog: TDialog\n  Color = -16777201\n  Font.Charset = 128\n  Font.Color = clBlue\n" + kControls +
             "end\n");
    EXPECT_EQ(form.color, clBtnFace);  // 0xFF00000F
    EXPECT_EQ(form.font.Charset, kShiftJisCharset);
    EXPECT_EQ(form.font.Color, clBlue);
}

TEST(FormSpec, PixelsPerInchFrom24To960) {
    // Both ends are accepted; their neighbours 23 and 961 are among the refused descriptions
    // above.
    for (int dpi : {24, 96, 960}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(Read("object Dialog: TDialog\n  PixelsPerInch = " + std::to_string(dpi) + "\n" + kControls + "end\n")
                      .pixelsPerInch,
                  dpi);
    }
}

TEST(FormSpec, EmptyBindingsAcceptAFormWithoutControls) {
    // With no members bound there is nothing to miss, so a form without controls passes. The class
    // name must still be TDialog.
    const FormSpec form = Read("object Dialog: TDialog\nend\n", Bindings{});
    EXPECT_TRUE(form.controls.empty());
}

// Frames of a sizeable window: 16 x 39 at 96 dpi, 20 x 46 at 144 dpi (Wine's, to the pixel).
TEST(FormSpec, PlaceFormScalesTheClientAreaAndKeepsTheFrameOfTheScreen) {
    struct Case {
        const char* settings;
        int dpi;
        Bounds expected;
    };
    const Size frame96{16, 39}, frame144{20, 46};
    // From 96 to 144 dpi the factor is 1.5 and halves round up: a top of 21 becomes 31.5 and then
    // 32. The frame is added after the scaling and is not scaled itself: 418 gives 627, and with
    // 20 of frame 647. Downwards, a client height of 254 at 144 dpi gives 169.33 at 96, so 169,
    // and with 39 of frame 208.
    const Case cases[] = {
        {"", 96, {0, 0, 320, 240}},  // no size: 320 x 240
        {"  Left = 10\n  Top = 20\n  Width = 534\n  Height = 296\n", 96, {10, 20, 534, 296}},
        // The client area inside 534 x 296 at 96 dpi is 518 x 257; at 144 dpi it is 777 x 386 (385.5
        // rounds up), and the frame of that screen goes around it.
        {"  Left = 10\n  Top = 21\n  Width = 534\n  Height = 296\n", 144, {15, 32, 797, 432}},
        {"  ClientWidth = 418\n  ClientHeight = 169\n", 96, {0, 0, 434, 208}},
        {"  ClientWidth = 418\n  ClientHeight = 169\n", 144, {0, 0, 647, 300}},  // 627 and 253.5 -> 254
        {"  ClientWidth = 418\n", 144, {0, 0, 647, 46}},  // a missing client height is 0
        {"  ClientHeight = 169\n", 144, {0, 0, 20, 300}},  // a missing client width is 0
        {"  PixelsPerInch = 144\n  ClientWidth = 627\n  ClientHeight = 254\n", 96, {0, 0, 434, 208}},
        {"  PixelsPerInch = 144\n  Width = 797\n  Height = 432\n", 144, {0, 0, 797, 432}},  // its own density
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        SCOPED_TRACE(c.dpi);
        const FormSpec form = Read(std::string("object Dialog: TDialog\n") + c.settings + kControls + "end\n");
        // Two frames are needed: the one at the design density is taken off an outer size to find
        // the client area, and the one of the target screen is put around the scaled result.
        const Size here = c.dpi == 144 ? frame144 : frame96;
        const Size atDesign = form.pixelsPerInch == 144 ? frame144 : frame96;
        const Bounds b = PlaceForm(form, c.dpi, here, atDesign);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.width, c.expected.width);
        EXPECT_EQ(b.height, c.expected.height);
    }
    // At the design density an outer size is taken as it is, whatever the frames.
    const FormSpec designed = Read("object Dialog: TDialog\n  Width = 534\n  Height = 296\n" + kControls + "end\n");
    // The second frame is deliberately the wrong one. Taking it off and adding the first would
    // give 534 - 20 + 16 = 530 and 296 - 46 + 39 = 289, so these expectations fail if the frames
    // are used at all.
    const Bounds b = PlaceForm(designed, 96, frame96, frame144);
    EXPECT_EQ(b.width, 534);
    EXPECT_EQ(b.height, 296);
}

TEST(FormSpec, LayoutDpiIsTheScreensOnlyForScaledForms) {
    FormSpec form;
    // Neither 96 nor the 144 of the screen, so each result shows which density was chosen. The
    // first check relies on a new FormSpec being scaled.
    form.pixelsPerInch = 120;
    EXPECT_EQ(LayoutDpi(form, 144), 144);
    form.scaled = false;
    EXPECT_EQ(LayoutDpi(form, 144), 120);
}

// The extremes of the description's integers neither overflow nor wrap around.
TEST(FormSpec, PlaceFormSaturatesAtTheLimitsOfInt) {
    FormSpec form;
    form.width = INT32_MIN;
    form.height = INT32_MAX;
    // From 24 to 960 dpi is a factor of 40, the largest the accepted range allows, so both sizes
    // leave the range of int by far. The width also passes the lower limit earlier, when the frame
    // of 16 is taken off.
    form.pixelsPerInch = 24;
    const Bounds b = PlaceForm(form, 960, {16, 39}, {16, 39});
    EXPECT_EQ(b.width, INT32_MIN + 16);  // the scaled client area stops at the limit, the frame goes on it
    EXPECT_EQ(b.height, INT32_MAX);
    // Starts from a new form, so that the outer sizes above do not mix with the client size. Here
    // nothing is scaled, and it is adding the frame of 16 that has to stop at the limit.
    form = FormSpec{};
    form.clientWidth = INT32_MAX;
    EXPECT_EQ(PlaceForm(form, 96, {16, 39}, {16, 39}).width, INT32_MAX);
}

}  // namespace
}  // namespace setup::forms
