#include "app/Unit1.h"

#include "app/Unit3.h"
#include "engine/Installer.h"
#include "gamefolder/GameFolderSetting.h"
#include "toolkit/Application.h"
#include "toolkit/MessageDialog.h"

namespace setup {

AnsiString GameFolder;
TForm1* Form1 = nullptr;

namespace {

constexpr const char* kDestinationPrefix = "アップデート先：";

struct BannerLine {
    int x;
    int y;
    const char* text;
};

constexpr BannerLine kBannerLines[] = {
    {10, 10, "『カルドネア』をお買い求めいただき、まことありがとうございます。"},
    {10, 40, "この度は弊社の不手際により、お客様にご迷惑をおかけしましたことを"},
    {10, 60, "心よりお詫び申し上げます。"},
    {10, 90, "本プログラムは『カルドネア』の不具合等を修正します。"},
    {10, 120, "[アップデート開始] ボタンでアップデートを開始します。"},
};

}  // namespace

TForm1::TForm1() : TForm("TForm1") {
    Bind("Image1", Image1);
    Bind("Button1", Button1);
    Bind("Button3", Button3);
    Bind("Button4", Button4);
    Bind("Label1", Label1);
    On("FormShow", [this] { FormShow(this); });
    On("FormCreate", [this] { FormCreate(this); });
    On("Button3Click", [this] { Button3Click(Button3); });
    On("Button1Click", [this] { Button1Click(Button1); });
    On("Button4Click", [this] { Button4Click(Button4); });
    Load();
}

void TForm1::FormCreate(void*) {
    CentreOnScreen();
    GameFolder = gamefolder::ReadGameFolder();
}

void TForm1::DrawBanner() {
    TCanvas& canvas = Image1->Canvas();
    // H is the banner's height on this screen (the control was scaled for it), so every physical
    // row gets its own shade.
    const int height = Image1->Height();
    // One-pixel rows from bright blue down to almost black: blue = ((H - r) * 255) / H.
    for (int row = 0; row < height; ++row) {
        const int blue = ((height - row) * 255) / height;
        canvas.Brush.Color = blue << 16;
        canvas.Brush.Style = bsSolid;  // setting a colour makes the brush solid again
        canvas.FillRect(Rect(0, row, Image1->Width(), row + 1));
    }
    canvas.Brush.Style = bsClear;
    // Offsets and the 16-pixel cell height are designed at 96 dpi and scale as the form did.
    canvas.Font.Height = ScaleDesigned(16);
    canvas.Font.Color = clWhite;
    // A screen reader hears the lines that are drawn, in their order, from this one loop. Japanese
    // needs no space between sentences, and line 2 breaks only for the picture's width: joined as
    // they are, lines 2 and 3 read as the one sentence they are.
    std::string spoken;
    for (const BannerLine& line : kBannerLines) {
        canvas.TextOut(ScaleDesigned(line.x), ScaleDesigned(line.y), line.text);
        spoken += line.text;
    }
    Image1->SetAccessibleName(spoken);
}

void TForm1::FormShow(void*) {
    DrawBanner();
    if (GameFolder.empty()) {
        Form3->ShowModal();
        GameFolder = gamefolder::ReadGameFolder();
        if (GameFolder.empty()) Close();  // left without a folder: end without a word
    }
    Label1->SetCaption(kDestinationPrefix + AnsiToUtf8(GameFolder));
}

void TForm1::Button1Click(void*) {
    engine::ApplyUpdate(GameFolder);
    MessageDlg("アップデート完了しました", MsgDlgType::Information, MsgDlgButtons::Ok);
    Close();
}

void TForm1::Button4Click(void*) {
    Form3->ShowModal();
    GameFolder = gamefolder::ReadGameFolder();
    Label1->SetCaption(kDestinationPrefix + AnsiToUtf8(GameFolder));
}

void TForm1::Button3Click(void*) { Close(); }

}  // namespace setup
