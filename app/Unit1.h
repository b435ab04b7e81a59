// The main window: the banner, the destination line and the three buttons. It owns GameFolder,
// the game folder as last read from the setting; the destination dialog never touches it, and
// this window reads the setting again after every showing of the dialog.
#pragma once

#include "base/TextCodec.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

namespace setup {

// ANSI bytes; "" while no folder is known. ApplyUpdate appends the "\" in place.
extern AnsiString GameFolder;

class TForm1 : public TForm {
public:
    TImage* Image1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TLabel* Label1 = nullptr;

    // Handlers take the sending object, which none of them looks at.
    void FormShow(void* Sender);
    void FormCreate(void* Sender);
    void Button3Click(void* Sender);
    void Button1Click(void* Sender);
    void Button4Click(void* Sender);

    TForm1();

private:
    void DrawBanner();
    // On a screen of another density the banner is drawn again at its scale, into a picture of the
    // image's new size.
    void DpiChanged() override { DrawBanner(); }
};

extern TForm1* Form1;

}  // namespace setup
