#include "toolkit/FolderDialog.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/Path.h"
#include "base/ScopedWin.h"
#include "toolkit/DialogWindow.h"
#include "toolkit/FolderPath.h"
#include "toolkit/MessageDialog.h"
#include "toolkit/Window.h"

namespace setup {
namespace {

// These share one number space with IDOK, IDCANCEL and IDHELP in Command(), so they must stay
// distinct from those.
constexpr int kNameBoxId = 101;
constexpr int kFolderListId = 102;
constexpr int kDriveListId = 103;

// Pixels at 96 dpi; everything below is laid out and drawn through Scaled, at the dialog's density.
constexpr int kItemHeight = 16;
// Added once per level: an entry at level 2 starts 24 designed pixels further right than the root.
constexpr int kIndent = 12;

AnsiString CurrentFolder() {
    // Asked with no buffer, the call returns the size including the ending null; the second call
    // returns the length without it. For "C:\Temp" that is 8, then 7. A result not below n means
    // failure or a folder that became longer in between, and gives an empty path.
    const DWORD n = GetCurrentDirectoryA(0, nullptr);
    AnsiString path(n, '\0');
    const DWORD written = GetCurrentDirectoryA(n, path.data());
    path.resize(written < n ? written : 0);
    return path;
}

// Orders two names (through pointers, as qsort hands them over) as Explorer lists them.
int CompareNames(const void* a, const void* b) {
    // qsort passes pointers to the array's elements, which are themselves pointers to strings,
    // hence the double dereference.
    const AnsiString& x = **static_cast<AnsiString* const*>(a);
    const AnsiString& y = **static_cast<AnsiString* const*>(b);
    const int order = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.data(), static_cast<int>(x.size()),
                                     y.data(), static_cast<int>(y.size()));
    // CompareStringA returns 1, 2 or 3, and 0 when it fails. Without the test a failure would
    // become -2, "less" whichever way round the names are given; as 0 it counts as a tie.
    return order == 0 ? 0 : order - CSTR_EQUAL;  // less, equal, greater as -1, 0, 1
}

// The subfolders of folder, ordered by name as the user reads it (case ignored).
std::vector<AnsiString> SubfolderNames(const AnsiString& folder) {
    std::vector<AnsiString> names;
    WIN32_FIND_DATAA found;
    const ScopedFindHandle search(FindFirstFileA(JoinPath(folder, "*").c_str(), &found));
    // A folder that cannot be searched is shown as one without subfolders, not reported as an
    // error.
    if (!search) return names;
    // FindFirstFileA has already filled in the first entry, so it is examined before the next is
    // fetched.
    do {
        const AnsiString name = found.cFileName;
        // Only the directory attribute is tested, so hidden and system folders are listed too.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search.Get(), &found));
    // The C runtime's qsort over pointers: the names stay where they are until they move once into
    // their order, and the program carries no sort of its own for strings.
    std::vector<AnsiString*> order(names.size());
    // The addresses are taken only now that names is complete; a push_back after this could move
    // the strings and leave the pointers dangling.
    for (std::size_t i = 0; i < names.size(); ++i) order[i] = &names[i];
    std::qsort(order.data(), order.size(), sizeof(AnsiString*), CompareNames);
    std::vector<AnsiString> sorted(names.size());
    // order holds each address once, so no name is moved from twice.
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = std::move(*order[i]);
    return sorted;
}

// The folder dialog window, made for one request.
class DirectoryWindow : public dialogs::DialogWindow {
public:
    DirectoryWindow(AnsiString start, const SelectDirOptions& options) : start_(std::move(start)), options_(options) {}

    // The window is already destroyed when Execute() returns, so the outcome is read from members,
    // not from controls. accepted_ is set only by Accept(); every other way of closing gives
    // false.
    bool Run() {
        Execute(Utf8ToWide(options_.captionUtf8));
        return accepted_;
    }
    const AnsiString& Chosen() const { return chosen_; }

private:
    // One row of the folder list. Its position in entries_ must equal its list box index, which
    // holds because the list box has no sorting style.
    struct Entry {
        AnsiString path;
        // Depth below the root, which is 0; it sets the indentation.
        int level;
        bool open;  // an ancestor or the current folder
    };

    HWND Create() override {
        const DWORD typing = options_.allowTyping ? 0 : ES_READONLY;
        constexpr DWORD kTab = WS_TABSTOP | WS_GROUP;
        constexpr DWORD kFolders = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
        constexpr DWORD kDrives = CBS_DROPDOWNLIST | CBS_HASSTRINGS;
        // In the order of the dialog manager's Tab. Lengths designed at 96 dpi; the drive list's height
        // is that with its list open.
        const struct {
            const wchar_t* className;
            const wchar_t* text;
            DWORD style;
            int id;
            int left, top, width, height;
            DWORD exStyle;
        } controls[] = {
            {L"STATIC", L"ディレクトリ名(&N):", SS_LEFT, -1, 8, 8, 250, 14, 0},
            {L"EDIT", L"", kTab | ES_AUTOHSCROLL | typing, kNameBoxId, 8, 24, 250, 21, WS_EX_CLIENTEDGE},
            {L"STATIC", L"ディレクトリ(&D):", SS_LEFT | WS_GROUP, -1, 8, 54, 250, 14, 0},
            {L"LISTBOX", L"", kTab | WS_VSCROLL | kFolders, kFolderListId, 8, 70, 250, 176, WS_EX_CLIENTEDGE},
            {L"STATIC", L"ドライブ(&V):", SS_LEFT | WS_GROUP, -1, 8, 254, 250, 14, 0},
            {L"COMBOBOX", L"", kTab | WS_VSCROLL | kDrives, kDriveListId, 8, 270, 250, 200, 0},
            {L"BUTTON", L"OK", kTab | BS_DEFPUSHBUTTON, IDOK, 270, 24, 80, 25, 0},
            {L"BUTTON", L"キャンセル", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 270, 56, 80, 25, 0},
            {L"BUTTON", L"ヘルプ(&H)", WS_TABSTOP | BS_PUSHBUTTON, IDHELP, 270, 88, 80, 25, 0},
        };
        for (const auto& c : controls) {
            if (c.id == IDHELP && options_.helpContext == 0) continue;  // no help to give
            AddControl({.className = c.className,
                        .text = c.text,
                        .style = c.style,
                        .id = c.id,
                        .left = Scaled(c.left),
                        .top = Scaled(c.top),
                        .width = Scaled(c.width),
                        .height = Scaled(c.height),
                        .exStyle = c.exStyle});
        }
        // Once: made again, OK would take the default from the button the user moved to.
        if (!Remaking()) {
            nameBox_ = GetDlgItem(Handle(), kNameBoxId);
            folderList_ = GetDlgItem(Handle(), kFolderListId);
            driveList_ = GetDlgItem(Handle(), kDriveListId);
            SendMessageW(Handle(), DM_SETDEFID, IDOK, 0);
            FillDrives();
            ShowFolder(start_);
        }
        // Set here, not at WM_MEASUREITEM, which a list of fixed items gets once, when it is made.
        SendMessageW(folderList_, LB_SETITEMHEIGHT, 0, Scaled(kItemHeight));
        SetClientSize(Scaled(358), Scaled(300));
        return folderList_;
    }

    void Command(int id, int notification, HWND) override {
        switch (id) {
        case IDOK:
            if (notification == BN_CLICKED) Accept();
            break;
        case IDCANCEL:
            // Esc arrives here as well: the dialog manager sends IDCANCEL with a zero high word,
            // which equals BN_CLICKED.
            if (notification == BN_CLICKED) EndModal();
            break;
        case IDHELP:
            if (notification == BN_CLICKED) Help();
            break;
        case kFolderListId:
            if (notification == LBN_SELCHANGE) {
                // A single click changes only the name box; the tree shown stays as it is.
                if (const Entry* e = SelectedEntry()) SetWindowTextW(nameBox_, AnsiToWide(e->path).c_str());
            } else if (notification == LBN_DBLCLK) {
                // The path is copied because ShowFolder() clears entries_ first, which would
                // destroy the string a reference points to.
                if (const Entry* e = SelectedEntry()) ShowFolder(AnsiString(e->path));
            }
            break;
        case kDriveListId:
            if (notification == CBN_SELCHANGE) ChangeDrive();
            break;
        default:
            break;
        }
    }

    bool Message(UINT message, WPARAM, LPARAM lParam, INT_PTR& result) override {
        switch (message) {
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID != kFolderListId) return false;
            DrawEntry(*item);
            result = TRUE;
            return true;
        }
        case WM_HELP:  // F1
            Help();
            result = TRUE;
            return true;
        default:
            return false;
        }
    }

    void Accept() {
        // The text of the name box decides, not the list selection, so a typed path is taken as it
        // stands.
        const AnsiString text = WideToAnsi(WindowText(nameBox_));
        // The question appears only when it was asked for and the folder is missing. Nothing is
        // created here; SelectDirectory() does that after the dialog has closed.
        if (options_.askBeforeCreate && !folders::DirectoryExists(text) &&
            MessageDlg("指定されたディレクトリが存在しません。作成しますか？", MsgDlgType::Confirmation,
                       MsgDlgButtons::YesNo) != ModalResult::Yes) {
            return;  // the user goes on choosing
        }
        chosen_ = text;
        accepted_ = true;
        EndModal();
    }

    void Help() {
        // Reached from the button and from F1, which works without the button, so both conditions
        // are tested here. Calling an empty std::function would throw.
        if (options_.helpContext != 0 && options_.help) options_.help(options_.helpContext);
    }

    // Lists folder's ancestors, the folder itself and its subfolders, selects the folder and puts
    // its path into the folder-name box.
    void ShowFolder(const AnsiString& folder) {
        // From here on, folder must not refer to a string inside entries_.
        entries_.clear();
        const std::vector<AnsiString> chain = Ancestry(folder);
        for (const AnsiString& path : chain) {
            // The size before the insertion is the level. "C:\A\B" gives "C:\" at 0, "C:\A" at 1
            // and "C:\A\B" at 2; its subfolders then get 3.
            entries_.push_back({path, static_cast<int>(entries_.size()), true});
        }
        // Without a chain the folder is used as given, and its subfolders are listed at level 0.
        const AnsiString current = chain.empty() ? folder : chain.back();
        const int childLevel = static_cast<int>(chain.size());
        for (const AnsiString& name : SubfolderNames(current)) {
            entries_.push_back({JoinPath(current, name), childLevel, false});
        }

        // Painting is held back while the rows are replaced, so the half-filled list does not
        // flicker.
        SendMessageW(folderList_, WM_SETREDRAW, FALSE, 0);
        SendMessageW(folderList_, LB_RESETCONTENT, 0, 0);
        for (const Entry& e : entries_) {
            // The level alone is not enough: with an empty chain the subfolders are at level 0
            // too, but they are not open and must show just their name.
            const bool isRoot = e.level == 0 && e.open;
            const std::wstring label = AnsiToWide(isRoot ? e.path : FolderName(e.path));
            SendMessageW(folderList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        }
        // The folder itself is the last of the chain: with three entries, index 2.
        const WPARAM currentIndex = chain.empty() ? 0 : chain.size() - 1;
        SendMessageW(folderList_, LB_SETCURSEL, currentIndex, 0);
        SendMessageW(folderList_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(folderList_, nullptr, TRUE);

        current_ = current;
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the name box has to be set here.
        SetWindowTextW(nameBox_, AnsiToWide(current).c_str());
        SelectDriveOf(current);
    }

    const Entry* SelectedEntry() const {
        const LRESULT index = SendMessageW(folderList_, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives -1 when nothing is selected. The pointer returned stays valid only
        // until the next ShowFolder().
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
        return &entries_[static_cast<std::size_t>(index)];
    }

    // A folder of 14 x 11 pixels (at 96 dpi) at (x, y); an open one shows its front flap tilted.
    void DrawFolderGlyph(HDC dc, int x0, int y0, bool open) const {
        // The glyph's corners are designed offsets from (x0, y0), scaled as one length each.
        const auto x = [this, x0](int dx) { return x0 + Scaled(dx); };
        const auto y = [this, y0](int dy) { return y0 + Scaled(dy); };
        // Declared before the selections, so that they are deselected before they are deleted.
        const ScopedPen pen(CreatePen(PS_SOLID, Scaled(1), RGB(128, 96, 0)));
        const ScopedBrush back(CreateSolidBrush(RGB(224, 176, 48)));
        const ScopedBrush front(CreateSolidBrush(RGB(255, 224, 112)));
        const ScopedSelect selectedPen(dc, pen.Get());
        {
            const ScopedSelect selectedBrush(dc, back.Get());
            const POINT body[] = {{x(0), y(1)},  {x(5), y(1)},   {x(6), y(2)},
                                  {x(13), y(2)}, {x(13), y(11)}, {x(0), y(11)}};
            Polygon(dc, body, 6);
        }
        const ScopedSelect selectedBrush(dc, front.Get());
        if (open) {
            const POINT flap[] = {{x(3), y(5)}, {x(15), y(5)}, {x(13), y(11)}, {x(0), y(11)}};
            Polygon(dc, flap, 4);
        } else {
            Rectangle(dc, x(0), y(4), x(14), y(12));
        }
    }

    void DrawEntry(const DRAWITEMSTRUCT& item) {
        if (item.itemID == static_cast<UINT>(-1) || item.itemID >= entries_.size()) return;
        const Entry& e = entries_[item.itemID];
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        HDC dc = item.hDC;
        FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const int x = item.rcItem.left + Scaled(2) + e.level * Scaled(kIndent);
        DrawFolderGlyph(dc, x, item.rcItem.top + Scaled(2), e.open);

        std::wstring text(static_cast<std::size_t>(SendMessageW(folderList_, LB_GETTEXTLEN, item.itemID, 0)) + 1,
                          L'\0');
        SendMessageW(folderList_, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        {
            const ScopedSelect font(dc, Font());
            RECT textRect = item.rcItem;
            textRect.left = x + Scaled(18);
            DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
    }

    // "c: [label]" for every drive; the label only for fixed disks, so that no removable or
    // network drive is touched before the user picks it.
    void FillDrives() {
        const DWORD drives = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            // Bit 0 stands for drive A, bit 2 for C.
            if (!(drives & (1u << i))) continue;
            const char letter = static_cast<char>('A' + i);
            const AnsiString root = AnsiString(1, letter) + ":\\";
            std::wstring text = std::wstring(1, static_cast<wchar_t>(L'a' + i)) + L":";
            const UINT type = GetDriveTypeA(root.c_str());
            char label[MAX_PATH + 1] = {};
            // RAM disks are asked for their label as well as fixed disks; on failure or an empty
            // label the bare "c:" remains.
            if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK) &&
                GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) &&
                label[0] != '\0') {
                text += L" [" + AnsiToWide(label) + L"]";
            }
            const LRESULT index = SendMessageW(driveList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            // The capital letter is kept with the item, so a drive can be found again without
            // parsing its text, which is in lower case and may hold a label.
            SendMessageW(driveList_, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(letter));
        }
    }

    void SelectDriveOf(const AnsiString& folder) {
        // An index of -1 clears the selection, as happens for a network path such as
        // "\\server\share", which has no drive letter.
        WPARAM selection = static_cast<WPARAM>(-1);
        if (RootLength(folder) >= 2 && folder[1] == ':') {
            const char letter = AsciiUpperCase(folder[0]);
            const LRESULT count = SendMessageW(driveList_, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                if (SendMessageW(driveList_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == letter) {
                    selection = static_cast<WPARAM>(i);
                }
            }
        }
        // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not lead back into ChangeDrive().
        SendMessageW(driveList_, CB_SETCURSEL, selection, 0);
    }

    // Opens the root of the drive picked; a drive that cannot be read (no disc, gone) keeps the
    // folder shown and the drive list goes back to it.
    void ChangeDrive() {
        const LRESULT index = SendMessageW(driveList_, CB_GETCURSEL, 0, 0);
        if (index < 0) return;
        const char letter = static_cast<char>(SendMessageW(driveList_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        const AnsiString root = AnsiString(1, letter) + ":\\";
        if (!folders::DirectoryExists(root)) {
            MessageBeep(MB_ICONWARNING);
            // The drive list already shows the new pick and has to be moved back; current_ still
            // names the folder on view.
            SelectDriveOf(current_);
            return;
        }
        ShowFolder(root);
    }

    AnsiString start_;
    SelectDirOptions options_;
    HWND nameBox_ = nullptr;
    HWND folderList_ = nullptr;
    HWND driveList_ = nullptr;
    std::vector<Entry> entries_;
    AnsiString current_;
    AnsiString chosen_;
    bool accepted_ = false;
};

}  // namespace

bool SelectDirectory(AnsiString& folder, const SelectDirOptions& options) {
    AnsiString start;
    if (!folder.empty() && folders::DirectoryExists(folder)) {
        start = FullPath(folder);
        if (start.empty()) start = folder;  // shown as given when the system cannot make it absolute
    } else {
        start = CurrentFolder();
    }
    DirectoryWindow dialog(start, options);
    // On cancel the caller's folder has not been touched yet.
    if (!dialog.Run()) return false;
    const AnsiString chosen = dialog.Chosen();
    if (options.createOnAccept && !folders::DirectoryExists(chosen)) folders::ForceDirectories(chosen);
    // Assigned last, so an exception while the folder is being created leaves the caller's value
    // as it was.
    folder = chosen;
    return true;
}

}  // namespace setup
