#include "toolkit/MessageDialog.h"

#include <algorithm>
#include <vector>

#include "base/ScopedWin.h"
#include "base/TextCodec.h"
#include "toolkit/DialogWindow.h"

namespace setup {
namespace {

struct ButtonSpec {
    const wchar_t* caption;
    int id;
    ModalResult result;
};

// Pixels at 96 dpi, for the 12-pixel font; laid out through Scaled, at the dialog's density.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kTextToButtons = 16;

class MessageForm : public dialogs::DialogWindow {
public:
    MessageForm(std::wstring text, MsgDlgType type, MsgDlgButtons buttons) : text_(std::move(text)), type_(type) {
        switch (buttons) {
        case MsgDlgButtons::Ok:
            buttons_ = {{L"OK", IDOK, ModalResult::Ok}};
            break;
        case MsgDlgButtons::Abort:
            buttons_ = {{L"中止(&A)", IDABORT, ModalResult::Abort}};
            break;
        case MsgDlgButtons::YesNo:
            buttons_ = {{L"はい(&Y)", IDYES, ModalResult::Yes}, {L"いいえ(&N)", IDNO, ModalResult::No}};
            break;
        }
    }

    ModalResult Run() {
        Execute(type_ == MsgDlgType::Information ? L"情報" : L"確認");
        return result_;
    }

private:
    HWND Create() override {
        const int margin = Scaled(kMargin), iconSize = Scaled(kIconSize), buttonWidth = Scaled(kButtonWidth),
                  buttonHeight = Scaled(kButtonHeight), buttonGap = Scaled(kButtonGap);
        const int maxTextWidth = std::max(GetSystemMetrics(SM_CXSCREEN) / 2, Scaled(100));
        const SIZE text = dialogs::MeasureText(text_, maxTextWidth, Font());
        const int rowWidth = static_cast<int>(buttons_.size()) * (buttonWidth + buttonGap) - buttonGap;
        const int textLeft = margin + iconSize + Scaled(kIconGap);
        const int clientWidth = std::max(textLeft + static_cast<int>(text.cx), rowWidth) + margin;
        const int bodyHeight = std::max(iconSize, static_cast<int>(text.cy));
        const int buttonTop = margin + bodyHeight + Scaled(kTextToButtons);

        HWND icon = AddControl({.className = L"STATIC",
                                .style = SS_ICON,
                                .left = margin,
                                .top = margin,
                                .width = iconSize,
                                .height = iconSize});
        // The system's shared picture when it has the scaled size; otherwise one loaded at that
        // size, from the system's own image of it where there is one, never stretched from 32.
        const auto* id =
            reinterpret_cast<const wchar_t*>(type_ == MsgDlgType::Information ? IDI_INFORMATION : IDI_QUESTION);
        icon_.Reset(iconSize == GetSystemMetrics(SM_CXICON)
                        ? nullptr
                        : static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, iconSize, iconSize, 0)));
        const HICON picture = icon_ ? icon_.Get() : LoadIconW(nullptr, id);
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0);

        // A short text sits level with the middle of the icon.
        const int textTop = margin + (bodyHeight - static_cast<int>(text.cy)) / 2;
        AddControl({.className = L"STATIC",
                    .text = text_,
                    .style = SS_LEFT | SS_NOPREFIX,
                    .left = textLeft,
                    .top = textTop,
                    .width = static_cast<int>(text.cx),
                    .height = static_cast<int>(text.cy)});

        int x = (clientWidth - rowWidth) / 2;
        HWND first = nullptr;
        for (const ButtonSpec& b : buttons_) {
            const DWORD style = WS_TABSTOP | (first ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON | WS_GROUP);
            HWND button = AddControl({.className = L"BUTTON",
                                      .text = b.caption,
                                      .style = style,
                                      .id = b.id,
                                      .left = x,
                                      .top = buttonTop,
                                      .width = buttonWidth,
                                      .height = buttonHeight});
            if (!first) first = button;
            x += buttonWidth + buttonGap;
        }
        // Once: made again, the first button would take the default from the one the user moved to.
        if (!Remaking()) SendMessageW(Handle(), DM_SETDEFID, static_cast<WPARAM>(buttons_.front().id), 0);
        SetClientSize(clientWidth, buttonTop + buttonHeight + margin);
        return first;
    }

    void Command(int id, int notification, HWND) override {
        if (notification != BN_CLICKED) return;
        // Esc and the close box arrive as IDCANCEL, which no button of ours carries: they answer
        // with the last button, the cancel-like one ("OK", "中止(&A)" or "いいえ(&N)").
        if (id == IDCANCEL) {
            result_ = buttons_.back().result;
            EndModal();
            return;
        }
        for (const ButtonSpec& b : buttons_) {
            if (b.id == id) {
                result_ = b.result;
                EndModal();
            }
        }
    }

    std::wstring text_;
    MsgDlgType type_;
    std::vector<ButtonSpec> buttons_;
    ModalResult result_ = ModalResult::None;
    ScopedIcon icon_;  // outlives the window that shows it
};

}  // namespace

ModalResult MessageDlg(const std::string& textUtf8, MsgDlgType type, MsgDlgButtons buttons) {
    return MessageForm(Utf8ToWide(textUtf8), type, buttons).Run();
}

}  // namespace setup
