// The folder dialog, shown for real under Wine (ANSI code page 932) and used by a scripted user,
// over a small folder tree in the temporary folder:
//   <base>\alpha, <base>\beta\gamma, <base>\表示   ("表" is 0x95 0x5C in Shift-JIS)
// The process's current folder is <base> while a test runs.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/SelectDirDlg.h"
#include "base/Path.h"
#include "tests/dialogs/User.h"
#include "toolkit/FolderDialog.h"
#include "toolkit/FolderPath.h"

namespace setup {
namespace {

using test::ButtonOf;
using test::Children;
using test::ListItems;
using test::ListSelection;
using test::RemoveTree;
using test::Text;
using test::User;
using test::Utf8;

// Opens the real folder dialog and lets a scripted user work it while the test's own call is
// blocked inside it. The fixture builds a small tree, makes it the current folder and removes it
// afterwards; Choose starts the script, runs SelectDirectory and hands back its result. Scripts
// find controls through ControlsOf, wait for each visible effect before the next input, and store
// what they saw in variables of the test. Most expectations run once the dialog has closed and the
// User object is gone, so those variables must outlive it.
AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }

// The dialog's controls, found the way a user sees them.
struct Controls {
    HWND dialog, nameBox, folderList, driveList;
};

// Takes the first child window of each class. A control that is not found stays null, so front()
// is not called on an empty vector.
Controls ControlsOf(HWND dialog) {
    Controls c{dialog, nullptr, nullptr, nullptr};
    const auto edits = Children(dialog, L"Edit");
    const auto lists = Children(dialog, L"ListBox");
    const auto combos = Children(dialog, L"ComboBox");
    if (!edits.empty()) c.nameBox = edits.front();
    if (!lists.empty()) c.folderList = lists.front();
    if (!combos.empty()) c.driveList = combos.front();
    return c;
}

// Compares whole strings, case included, and gives the first match, or -1 when there is none.
int IndexOf(const std::vector<std::wstring>& items, const std::wstring& item) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    return -1;
}

class FolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check, since the folder names below go through the ANSI code page: under another
        // one "表示" could not be converted faithfully and the tests would fail for a misleading
        // reason.
        ASSERT_EQ(GetACP(), 932u) << "the runner starts Wine in the Japanese locale";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id separates concurrent runs, the serial the tests within one run, so each
        // test starts on a folder of its own.
        static int serial = 0;
        base_ = AnsiString(temp) + "dirdlg-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
        // Parents come before children, because CreateDirectoryA makes only the last level of a
        // path.
        for (const AnsiString& f :
             {base_, base_ + "\\alpha", base_ + "\\beta", base_ + "\\beta\\gamma", base_ + "\\" + A("表示")})
            ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, cwd);
        savedCwd_ = cwd;
        // A dialog that is given no folder opens on the current one, so the tests can expect base_
        // in the name box.
        ASSERT_TRUE(SetCurrentDirectoryA(base_.c_str()));
    }

    void TearDown() override {
        // Left first, because Windows does not remove a folder that is a process's current one.
        SetCurrentDirectoryA(savedCwd_.c_str());
        RemoveTree(base_);
    }

    // The options the manual choice of the game folder uses.
    SelectDirOptions GameFolderOptions() {
        SelectDirOptions o;
        // Together these make the name box editable and have a missing folder created on OK, but
        // only after the 確認 question is answered with yes.
        o.allowTyping = o.createOnAccept = o.askBeforeCreate = true;
        o.helpContext = 1000;
        // The callback writes into the fixture; the help test's script polls helpTopic_ to learn
        // that the request has arrived.
        o.help = [this](int topic) { helpTopic_ = topic; };
        return o;
    }

    // Runs the dialog with the user script; returns whether it was accepted, and the folder.
    bool Choose(const std::function<void(User&, const Controls&)>& script, AnsiString& folder,
                const SelectDirOptions* options = nullptr) {
        // Null selects the game folder's options.
        const SelectDirOptions o = options ? *options : GameFolderOptions();
        // The script has to be started first: SelectDirectory returns only when the dialog closes,
        // and it is the script that closes it.
        User user([&](User& u) {
            HWND dialog = u.WaitForDialog(L"ディレクトリの選択");
            script(u, ControlsOf(dialog));
            // Every script must therefore end with something that closes the dialog, or this wait
            // is not satisfied.
            u.WaitUntilClosed(dialog);
        });
        return SelectDirectory(folder, o);
    }

    std::wstring W(const AnsiString& ansi) { return AnsiToWide(ansi); }

    // A modal dialog that its script fails to close would block the test for good, hence a
    // watchdog that lives as long as the test.
    test::Watchdog watchdog_;
    AnsiString base_, savedCwd_;
    // 0 stands for "no help asked for yet"; the topic in use is 1000.
    int helpTopic_ = 0;
};

TEST_F(FolderDialogTest, OpensOnTheCurrentFolderWithItsTree) {
    std::vector<std::wstring> items, buttons;
    std::wstring name, drive;
    int selected = -1;
    AnsiString folder;
    const bool accepted = Choose(
        [&](User& u, const Controls& c) {
            items = ListItems(c.folderList);
            selected = ListSelection(c.folderList);
            name = Text(c.nameBox);
            buttons = test::Texts(Children(c.dialog, L"Button"));
            drive = Text(c.driveList);
            // The dialog manager may focus the first control as the window comes up; the list
            // takes the focus right after.
            u.WaitFor([&] { return u.Focus() == c.folderList; }, "the focus on the folder list");
            u.Click(ButtonOf(c.dialog, L"キャンセル"));
        },
        folder);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(folder, "");

    EXPECT_EQ(Utf8(name), AnsiToUtf8(base_));
    EXPECT_EQ(buttons, (std::vector<std::wstring>{L"OK", L"キャンセル", L"ヘルプ(&H)"}));
    // The drive list shows its letter in lower case, the folder list's root in upper case. The
    // rest of the drive's entry is left unchecked.
    EXPECT_EQ(drive.substr(0, 2), L"c:");

    // The root, every folder down to the current one, then its subfolders by name.
    std::vector<std::wstring> expected{L"C:\\"};
    const std::wstring path = W(base_);
    // Skips "C:\", which the root entry already covers. For C:\Temp\dirdlg-8-1 the loop finds the
    // separator at 7 and adds "Temp"; the tail "dirdlg-8-1" is added after it, so the current
    // folder has index 2. Searching the wide path keeps the second byte of "表" from looking like a
    // separator.
    std::size_t start = 3;
    for (std::size_t sep; (sep = path.find(L'\\', start)) != std::wstring::npos; start = sep + 1)
        if (sep > start) expected.push_back(path.substr(start, sep - start));
    expected.push_back(path.substr(start));
    // Taken before the subfolders are appended, while the current folder is still the last entry.
    const int current = static_cast<int>(expected.size()) - 1;
    // gamma is absent: only the direct subfolders of the current folder are listed.
    expected.insert(expected.end(), {L"alpha", L"beta", L"表示"});
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(Utf8(items[i]), Utf8(expected[i])) << "item " << i;
    EXPECT_EQ(selected, current);
}

TEST_F(FolderDialogTest, NameBoxFollowsTheSelectionAndDoubleClickOpens) {
    std::vector<std::wstring> insideItems, backItems;
    int insideSelected = -1;
    AnsiString folder = "unchanged";
    const std::wstring hyoji = W(base_ + "\\" + A("表示"));
    const bool accepted = Choose(
        [&](User& u, const Controls& c) {
            // Makes a condition for WaitFor. The expected text is captured by copy, since the
            // parameter is gone by the time the condition is polled; the controls are captured by
            // reference and outlive it.
            auto nameIs = [&](const std::wstring& expected) {
                return [&, expected] { return Text(c.nameBox) == expected; };
            };
            // A single click only selects: the name box changes while the list stays as it is, so
            // the next lookup still finds 表示 beside beta.
            u.ClickItem(c.folderList, IndexOf(ListItems(c.folderList), L"beta"));
            u.WaitFor(nameIs(W(base_ + "\\beta")), "the name box to show beta");
            u.ClickItem(c.folderList, IndexOf(ListItems(c.folderList), L"表示"));
            u.WaitFor(nameIs(hyoji), "the name box to show 表示");

            // The base folder's list ends with 表示 too: opened, it no longer shows beta beside it.
            u.DoubleClickItem(c.folderList, IndexOf(ListItems(c.folderList), L"表示"));
            u.WaitFor(
                [&] {
                    const auto items = ListItems(c.folderList);
                    return items.back() == L"表示" && std::find(items.begin(), items.end(), L"beta") == items.end();
                },
                "表示 to be opened");
            // Recorded only after the wait above, when the list has been rebuilt for the opened
            // folder.
            insideItems = ListItems(c.folderList);
            insideSelected = ListSelection(c.folderList);
            u.WaitFor(nameIs(hyoji), "the name box to show the opened folder");

            // Up again through an ancestor.
            const std::wstring baseName = W(FolderName(base_));
            u.DoubleClickItem(c.folderList, IndexOf(ListItems(c.folderList), baseName));
            u.WaitFor(
                [&] {
                    // 表示 is last in both states, so the length has to tell them apart. With the
                    // base folder at the third level, the list inside 表示 has 3 + 1 = 4 entries and
                    // the base folder's has 3 + 3 = 6.
                    return ListItems(c.folderList).back() == L"表示" &&
                           ListItems(c.folderList).size() == insideItems.size() + 2;
                },
                "the base folder to be opened again");
            backItems = ListItems(c.folderList);
            u.WaitFor(nameIs(W(base_)), "the name box to show the base folder");
            // Leaving by Escape after all this browsing also shows that opening folders does not
            // touch the caller's string.
            u.Key(VK_ESCAPE);
        },
        folder);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(folder, "unchanged");
    // Inside 表示: the same ancestors, 表示 itself as the last, selected entry, no subfolders.
    ASSERT_FALSE(insideItems.empty());
    // The opened folder closes the chain of ancestors and has no subfolders after it, so the
    // selected entry is also the last.
    EXPECT_EQ(insideSelected, static_cast<int>(insideItems.size()) - 1);
    EXPECT_EQ(Utf8(insideItems[insideItems.size() - 2]), AnsiToUtf8(FolderName(base_)));
    EXPECT_EQ(backItems.size(), insideItems.size() + 2);  // 表示 gives way to alpha, beta, 表示
}

TEST_F(FolderDialogTest, AnotherDriveOpensItsRoot) {
    // The drive after C: in the list; the test prefix has Z:, Wine's view of the Linux root.
    const DWORD drives = GetLogicalDrives() & ~((1u << 3) - 1);  // D: and after
    if (!drives) GTEST_SKIP() << "no drive after C:";
    // Each bit of the mask is a drive letter, A: being bit 0. With C: and Z: present, bits 2 and
    // 25 are set; bit 2 was cleared above, so the search stops at 25 and 'A' + 25 gives "Z:\". It
    // ends because the mask was found not to be zero.
    int next = 3;
    while (!(drives & (1u << next))) ++next;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + next)) + L":\\";
    std::wstring firstItem, name, drive;
    AnsiString folder;
    // The result is ignored: this test is about what the lists show after the change of drive.
    Choose(
        [&](User& u, const Controls& c) {
            u.AltKey('v');  // ドライブ(&V): the label hands the focus to the drive list
            u.WaitFor([&] { return u.Focus() == c.driveList; }, "the focus on the drive list");
            u.Key(VK_DOWN);
            // The name box showing the new root is the sign that the change went through; the
            // folder list is read only after that.
            u.WaitFor([&] { return Text(c.nameBox) == root; }, "the other drive's root");
            firstItem = ListItems(c.folderList).front();
            drive = Text(c.driveList);
            u.Key(VK_ESCAPE);
        },
        folder);
    EXPECT_EQ(Utf8(firstItem), Utf8(root));
    EXPECT_EQ(drive.substr(0, 2), std::wstring(1, static_cast<wchar_t>(L'a' + next)) + L":");
}

TEST_F(FolderDialogTest, EveryWayOutWithoutOkCancels) {
    // SC_CLOSE is the command the title bar's close box produces. It is posted, so the script goes
    // on without waiting for the dialog to handle it.
    const std::function<void(User&, const Controls&)> ways[] = {
        [](User& u, const Controls& c) { u.Click(ButtonOf(c.dialog, L"キャンセル")); },
        [](User& u, const Controls&) { u.Key(VK_ESCAPE); },
        [](User&, const Controls& c) { PostMessageW(c.dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    for (const auto& way : ways) {
        AnsiString folder = "unchanged";
        EXPECT_FALSE(Choose(
            [&](User& u, const Controls& c) {
                // Something other than the starting folder is selected before leaving, so a dialog
                // that passed on its selection when cancelled would be caught.
                u.ClickItem(c.folderList, IndexOf(ListItems(c.folderList), L"alpha"));
                u.WaitFor([&] { return Text(c.nameBox) == W(base_ + "\\alpha"); }, "alpha selected");
                way(u, c);
            },
            folder));
        EXPECT_EQ(folder, "unchanged");
    }
}

TEST_F(FolderDialogTest, AcceptsAnExistingFolderWithoutAsking) {
    struct Case {
        const char* item;
        bool byEnter;
    };
    // Covers both ways to accept, by click and by Enter; the second also carries a name with the
    // byte 0x5C inside a character.
    for (const Case& k : {Case{"alpha", false}, Case{"表示", true}}) {
        SCOPED_TRACE(k.item);
        AnsiString folder;
        const AnsiString expected = base_ + "\\" + A(k.item);
        // The script answers no question. Should one come up, the folder dialog would stay open
        // and the wait for its closing would not be satisfied.
        const bool accepted = Choose(
            [&](User& u, const Controls& c) {
                u.ClickItem(c.folderList, IndexOf(ListItems(c.folderList), Utf8ToWide(k.item)));
                u.WaitFor([&] { return Text(c.nameBox) == W(expected); }, "the item selected");
                if (k.byEnter)
                    u.Key(VK_RETURN);
                else
                    u.Click(ButtonOf(c.dialog, L"OK"));
            },
            folder);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(folder, expected);  // the ANSI bytes, 0x95 0x5C included
    }
}

TEST_F(FolderDialogTest, TypedMissingFolderAnsweredNoStaysOpenAndCreatesNothing) {
    const AnsiString typed = base_ + A("\\新規\\表");
    // These start with the values that fail, so the test cannot pass on results that the script
    // never recorded.
    bool stayedOpen = false, createdMeanwhile = true;
    std::wstring question, caption;
    std::vector<std::wstring> answers;
    AnsiString folder;
    const bool accepted = Choose(
        [&](User& u, const Controls& c) {
            u.SetText(c.nameBox, W(typed));
            u.Click(ButtonOf(c.dialog, L"OK"));
            HWND confirm = u.WaitForDialog(L"確認");
            caption = Text(confirm);
            // The message is the last static control; the icon's comes before it.
            question = Text(Children(confirm, L"Static").back());
            answers = test::Texts(Children(confirm, L"Button"));
            u.Click(ButtonOf(confirm, L"いいえ(&N)"));
            u.WaitUntilClosed(confirm);
            stayedOpen = u.StaysOpen(c.dialog);
            // The upper of the two missing levels is checked, since any creation would have to
            // begin there.
            createdMeanwhile = folders::DirectoryExists(base_ + A("\\新規"));
            // The question disables the folder dialog while it is open. A click sent before the
            // dialog is enabled again would be lost.
            u.WaitFor([&] { return IsWindowEnabled(c.dialog) != FALSE; }, "the folder dialog to take input again");
            EXPECT_EQ(Text(c.nameBox), W(typed)) << "the typed name is kept";
            u.Click(ButtonOf(c.dialog, L"キャンセル"));
        },
        folder);
    EXPECT_EQ(Utf8(question), "指定されたディレクトリが存在しません。作成しますか？");
    EXPECT_EQ(answers, (std::vector<std::wstring>{L"はい(&Y)", L"いいえ(&N)"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(createdMeanwhile);
    EXPECT_FALSE(accepted);
    // Checked once more, since leaving with Cancel must not create the folder either.
    EXPECT_FALSE(folders::DirectoryExists(base_ + A("\\新規")));
}

TEST_F(FolderDialogTest, TypedMissingFolderAnsweredYesIsCreatedWithItsParents) {
    // Returned exactly as typed: trailing separator and all.
    const AnsiString typed = base_ + A("\\新規\\表\\深い\\");
    AnsiString folder;
    const bool accepted = Choose(
        [&](User& u, const Controls& c) {
            u.SetText(c.nameBox, W(typed));
            u.Key(VK_RETURN);
            HWND confirm = u.WaitForDialog(L"確認");
            // The letter is the one marked in the caption はい(&Y).
            u.AltKey('y');
            u.WaitUntilClosed(confirm);
        },
        folder);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(folder, typed);
    // The deepest level can exist only if both levels above it were made too.
    EXPECT_TRUE(folders::DirectoryExists(base_ + A("\\新規\\表\\深い")));
}

TEST_F(FolderDialogTest, FailedCreationIsNotReported) {
    const AnsiString file = base_ + "\\file";
    // A plain file takes the place of a parent folder, so no folder can be made below it.
    // CREATE_NEW makes the setup fail if the name is already in use.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Closed at once, since an open handle without sharing would keep TearDown from deleting the
    // file.
    CloseHandle(h);
    const AnsiString typed = file + "\\below";
    AnsiString folder;
    bool accepted = false;
    EXPECT_NO_THROW(accepted = Choose(
                        [&](User& u, const Controls& c) {
                            u.SetText(c.nameBox, W(typed));
                            u.Click(ButtonOf(c.dialog, L"OK"));
                            HWND confirm = u.WaitForDialog(L"確認");
                            u.Click(ButtonOf(confirm, L"はい(&Y)"));
                        },
                        folder));
    // The dialog counts as accepted although the folder does not exist, so a caller that needs the
    // folder has to check for it.
    EXPECT_TRUE(accepted);
    EXPECT_EQ(folder, typed);
    EXPECT_FALSE(folders::DirectoryExists(typed));
}

TEST_F(FolderDialogTest, EmptyNameConfirmedRaisesCreateDirectoryError) {
    AnsiString folder = "unchanged";
    try {
        // The error comes out of SelectDirectory and passes through Choose, destroying its User on
        // the way; Choose returns no value in this case.
        Choose(
            [&](User& u, const Controls& c) {
                u.SetText(c.nameBox, L"");
                u.Click(ButtonOf(c.dialog, L"OK"));
                HWND confirm = u.WaitForDialog(L"確認");
                u.Key(VK_RETURN);  // はい(&Y) is the default
                u.WaitUntilClosed(confirm);
            },
            folder);
        ADD_FAILURE() << "nothing raised";
    } catch (const ECreateDirectoryError& e) {
        EXPECT_EQ(e.Message(), "ディレクトリを作成できません");
    }
    // The caller's string is left as it was when the error is raised.
    EXPECT_EQ(folder, "unchanged");
}

TEST_F(FolderDialogTest, HelpAsksForItsTopicAndKeepsTheDialog) {
    const std::function<void(User&, const Controls&)> asks[] = {
        [](User& u, const Controls& c) { u.Click(ButtonOf(c.dialog, L"ヘルプ(&H)")); },
        // What the system makes of F1 for the focused control.
        [](User& u, const Controls&) { PostMessageW(u.Focus(), 0x004D /* WM_KEYF1 */, 0, 0); },
    };
    for (const auto& ask : asks) {
        // Reset for each way of asking: the 1000 left by the first would satisfy the second one's
        // wait before any request was made.
        helpTopic_ = 0;
        bool stayedOpen = false;
        AnsiString folder;
        Choose(
            [&](User& u, const Controls& c) {
                ask(u, c);
                u.WaitFor([&] { return helpTopic_ != 0; }, "a help request");
                // Asking for help must not end the dialog, which is why the script still has to
                // close it itself.
                stayedOpen = u.StaysOpen(c.dialog);
                u.Key(VK_ESCAPE);
            },
            folder);
        EXPECT_EQ(helpTopic_, 1000);
        EXPECT_TRUE(stayedOpen);
    }
}

// The folder dialog as the manual choice asks for it, through the game folder's interface.
TEST_F(FolderDialogTest, RequestOfTheManualChoice) {
    gamefolder::FolderDialogRequest request;
    // An empty initial folder stands for the current one; the text recorded in "opened" is
    // compared with base_ to confirm it.
    request.initialFolder = "";
    request.options.allowTyping = request.options.createOnAccept = request.options.askBeforeCreate = true;
    // The request carries only the topic number and no callback, and the help button must still be
    // there.
    request.options.helpContext = 1000;
    const AnsiString typed = base_ + A("\\ゲーム");
    bool hasHelp = false;
    std::wstring opened;
    TSelectDirDlg dialog;
    gamefolder::FolderDialogResult result;
    {
        // The inner block ends the User's life before hasHelp and opened are read.
        User user([&](User& u) {
            const Controls c = ControlsOf(u.WaitForDialog(L"ディレクトリの選択"));
            hasHelp = ButtonOf(c.dialog, L"ヘルプ(&H)") != nullptr;
            opened = Text(c.nameBox);
            // Typed as a user types: the box takes characters.
            u.SetText(c.nameBox, L"");
            for (wchar_t ch : W(typed)) PostMessageW(c.nameBox, WM_CHAR, ch, 1);
            // The characters were posted and are handled one by one, so OK must wait until the
            // whole name is there; pressed earlier, it would take a shortened path.
            u.WaitFor([&] { return Text(c.nameBox) == W(typed); }, "the typed name");
            u.Click(ButtonOf(c.dialog, L"OK"));
            HWND confirm = u.WaitForDialog(L"確認");
            u.Click(ButtonOf(confirm, L"はい(&Y)"));
            u.WaitUntilClosed(c.dialog);
        });
        result = dialog.Execute(request);
    }
    EXPECT_TRUE(hasHelp);
    EXPECT_EQ(Utf8(opened), AnsiToUtf8(base_));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.folder, typed);
    EXPECT_TRUE(folders::DirectoryExists(typed));
}

TEST_F(FolderDialogTest, RequestWithoutTypingOrHelp) {
    gamefolder::FolderDialogRequest request;
    request.options.captionUtf8 = "フォルダ";
    request.initialFolder = base_ + "\\beta";
    // Starts as true, the failing value, so that only a look at the dialog can make the test pass.
    bool hasHelp = true;
    std::wstring afterTyping;
    TSelectDirDlg dialog;
    gamefolder::FolderDialogResult result;
    {
        User user([&](User& u) {
            // The request's caption replaces the usual one, so finding the window by it is itself
            // a check.
            const Controls c = ControlsOf(u.WaitForDialog(L"フォルダ"));
            hasHelp = ButtonOf(c.dialog, L"ヘルプ(&H)") != nullptr;
            // Sent, not posted: the call returns after the box has handled the character, so the
            // text can be read at once. Typing was not allowed in this request, so the 'x' must
            // have no effect.
            SendMessageW(c.nameBox, WM_CHAR, L'x', 1);
            afterTyping = Text(c.nameBox);
            u.ClickItem(c.folderList, IndexOf(ListItems(c.folderList), L"gamma"));
            u.WaitFor([&] { return Text(c.nameBox) == W(base_ + "\\beta\\gamma"); }, "gamma selected");
            u.Click(ButtonOf(c.dialog, L"OK"));
        });
        result = dialog.Execute(request);
    }
    EXPECT_FALSE(hasHelp);
    EXPECT_EQ(Utf8(afterTyping), AnsiToUtf8(base_ + "\\beta")) << "opened on the given folder, not editable";
    EXPECT_TRUE(result.accepted);
    // The accepted folder comes from the selection alone, without a question, because gamma
    // exists.
    EXPECT_EQ(result.folder, base_ + "\\beta\\gamma");
}

}  // namespace
}  // namespace setup
