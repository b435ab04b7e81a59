// The destination dialog: sets the game folder by the automatic search, by hand, or not at all.
// Its only result is the setting. It is made hidden at start-up and shown modally by the main
// window; its controls keep their state between showings.
#pragma once

#include "base/TextCodec.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"

namespace setup {

class TForm3 : public TForm {
public:
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TLabel* Label6 = nullptr;

    void FormShow(void* Sender);
    void Button1Click(void* Sender);
    void Button2Click(void* Sender);
    void Button3Click(void* Sender);

    // What the search calls back while it walks (through a host of Button1Click's).
    void ShowProgress(const AnsiString& folder);
    void PumpEvents();

    TForm3();

private:
    void SetSearchingLook(bool searching);

    // True while a search started by Button1 runs, aborted or not. An abort click restores the
    // idle look at once, but the aborted walk still has to unwind through PumpEvents; a click
    // queued behind the abort must not start a second search or the manual choice nested inside
    // it, so such clicks are dropped until the outer Button1Click has its result.
    bool searchRunning_ = false;
};

extern TForm3* Form3;

}  // namespace setup
