#include "app/Unit3.h"

#include "app/SelectDirDlg.h"
#include "gamefolder/AutoSearch.h"
#include "gamefolder/ManualChoice.h"
#include "toolkit/Application.h"
#include "toolkit/MessageDialog.h"

namespace setup {

TForm3* Form3 = nullptr;

namespace {

// Button1's caption is the dialog's record of whether a search runs.
constexpr const char* kSearchCaption = "自動検索";
constexpr const char* kAbortCaption = "中止";

// The search's host is the dialog. An object of its own rather than a second base of TForm3: a
// class with two bases costs the program the run-time type support for multiple inheritance.
class DialogSearchHost final : public gamefolder::SearchHost {
public:
    explicit DialogSearchHost(TForm3& form) : form_(form) {}
    void ShowProgress(const AnsiString& folder) override { form_.ShowProgress(folder); }
    void PumpEvents() override { form_.PumpEvents(); }

private:
    TForm3& form_;
};

}  // namespace

TForm3::TForm3() : TForm("TForm3") {
    Bind("Label1", Label1);
    Bind("Label2", Label2);
    Bind("Label3", Label3);
    Bind("Label4", Label4);
    Bind("Label5", Label5);
    Bind("Button1", Button1);
    Bind("Button2", Button2);
    Bind("Button3", Button3);
    Bind("Label6", Label6);
    On("FormShow", [this] { FormShow(this); });
    On("Button1Click", [this] { Button1Click(Button1); });
    On("Button2Click", [this] { Button2Click(Button2); });
    On("Button3Click", [this] { Button3Click(Button3); });
    // Shown only when the setting is missing or the player asks: made then, not at start-up.
    Load(TFormWindow::WhenShown);
}

void TForm3::FormShow(void*) {
    // Centred on every showing; the position stored with the form is never used.
    CentreOnScreen();
}

void TForm3::SetSearchingLook(bool searching) {
    Button1->SetCaption(searching ? kAbortCaption : kSearchCaption);
    Button2->SetEnabled(!searching);
    Button3->SetEnabled(!searching);
}

void TForm3::Button1Click(void*) {
    if (Button1->Caption() != kSearchCaption) {
        // The click came in through PumpEvents of the running search: abort it. The search winds
        // down and the outer Button1Click reports "not found".
        gamefolder::SearchStop = true;
        SetSearchingLook(false);
        return;
    }
    if (searchRunning_) return;  // queued behind an abort; the aborted walk has not returned yet

    SetSearchingLook(true);
    searchRunning_ = true;
    bool found = false;
    try {
        DialogSearchHost host(*this);
        found = gamefolder::SearchFixedDrives(host);
    } catch (...) {
        // A failed store leaves the searching look up (Button1 restores it); only the guard goes.
        searchRunning_ = false;
        throw;
    }
    searchRunning_ = false;
    if (found) {
        SetSearchingLook(false);
        Close();
        return;
    }
    MessageDlg("ＨＤＤ上にゲームデータを発見できませんでした。", MsgDlgType::Information, MsgDlgButtons::Abort);
    SetSearchingLook(false);
}

void TForm3::Button2Click(void*) {
    if (searchRunning_) return;  // queued behind an abort, see Button1Click
    TSelectDirDlg dialog;
    if (gamefolder::ChooseFolderManually(dialog)) Close();
}

void TForm3::Button3Click(void*) { Close(); }

void TForm3::ShowProgress(const AnsiString& folder) {
    Label6->SetCaption("検索中 " + AnsiToUtf8(folder));
    Label6->Repaint();
}

void TForm3::PumpEvents() { Application().ProcessMessages(); }

}  // namespace setup
