// End-to-end runs of the real SETUP.exe, driven from outside through its windows.
//
// run-e2e.sh prepares the Wine prefix: drive D: is laid out like a Windows system drive and holds
// the game in "D:\Program Files (x86)\ROKEMソフト\カルドネア" ("ソ" is 0x83 0x5C in Shift-JIS: its
// second byte is the code of "\"). Before it in the walk's order come the hazards of a real drive:
// a deleted copy of the game in the recycle bin, "Documents and Settings" linking to "Users", and
// below "Users" two links back to an ancestor. Drive E: is a large tree without the game, so that
// a search which misses D: runs long enough to be aborted. Each test starts from no setting and
// a game folder holding only KLDN.EXE and mg_data.mbl.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/FailureAdvice.h"
#include "engine/Installer.h"
#include "tests/app/StoredGameDir.h"
#include "tests/e2e/Driver.h"
#include "tests/support/ListChecks.h"

namespace setup::e2e {
namespace {

// Unbuffered, so that a run that dies (under the i686 emulation one once ended without a word)
// still shows how far it got.
const bool kUnbufferedOutput = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}();

const std::wstring kGameFolder = L"D:\\Program Files (x86)\\ROKEMソフト\\カルドネア";
const std::wstring kDeletedCopy = L"D:\\$Recycle.Bin\\S-1-5-21-3623811015-3361044348-30300820-1013\\$R8QZ1K2";
const std::wstring kMainCaption = L"『カルドネア』アップデーター";
const std::wstring kDialogCaption = L"アップデート先の変更";
const std::wstring kInfoCaption = L"情報";
const std::wstring kErrorCaption = L"Setup";  // the application title, from SETUP.exe
const std::wstring kSettingKey = L"Software\\ROKEM\\KLDN";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<char> ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc) << bytes;
}

void RemoveFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

std::wstring FromUtf8(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n));
    return wide;
}

// The names in folder, sorted; "." and ".." left out.
std::set<std::wstring> Names(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// The game's own files and every target of the update set.
std::set<std::wstring> WithTheUpdate(std::set<std::wstring> names) {
    for (const engine::RecordedPayload& payload : engine::UpdateSet) names.insert(Wide(payload.fileName));
    return names;
}

// CRC-32 as zlib computes it, written out here so the check does not lean on the program's own.
std::uint32_t Crc32(const std::vector<char>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The GameDir value, or nullopt when it (or its key) is missing.
std::optional<std::wstring> StoredSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    LONG status = RegQueryValueExW(key, L"GameDir", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return {};
    return std::wstring(data);
}

// Holds a file open for reading and writing with no sharing, as the running game holds its data.
class HeldByTheGame {
public:
    explicit HeldByTheGame(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldByTheGame() { Release(); }
    bool Holding() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (Holding()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The lines of the error box's text (its longest child text), without their line ends.
std::vector<std::wstring> BoxLines(HWND box) {
    std::wstring text;
    for (const std::wstring& t : ChildTexts(box))
        if (t.size() > text.size()) text = t;
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\n')
            lines.emplace_back();
        else if (c != L'\r')
            lines.back() += c;
    }
    return lines;
}

// The lines of what to do, as the program writes them.
const std::wstring kInUseLine = FromUtf8(engine::ObstacleAdvice(engine::Obstacle::FileInUse));
const std::wstring kNoRoomLine = FromUtf8(engine::ObstacleAdvice(engine::Obstacle::NoRoom));

// What a screen reader hears for a window: the name of its client object through Active
// Accessibility, as Narrator, NVDA and PC-Talker ask for it (UI Automation takes the same name for
// Win32 windows). Nothing when the window gives no name. __uuidof, not IID_IAccessible, which a
// static link can bind to oleacc's import thunk.
std::optional<std::wstring> AccessibleName(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        !object)
        return std::nullopt;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT status = object->get_accName(self, &name);
    object->Release();
    std::optional<std::wstring> heard;
    if (status == S_OK && name) heard = std::wstring(name, SysStringLen(name));
    SysFreeString(name);
    return heard;
}

std::string Spoken(const std::optional<std::wstring>& name) { return name ? "\"" + Utf8(*name) + "\"" : "(no name)"; }

using Heard = std::multiset<std::optional<std::wstring>>;

// The names of the window's direct children, in any order: what a reader reviewing the window
// hears, whatever order the controls are stacked in.
Heard ChildNames(HWND window) {
    Heard names;
    for (HWND child : Children(window)) names.insert(AccessibleName(child));
    return names;
}

// Prints the window's name and its controls' names, for the record.
void PrintHeard(const std::optional<std::wstring>& own, const Heard& heard) {
    std::printf("heard %s:", Spoken(own).c_str());
    for (const auto& name : heard) std::printf(" %s", Spoken(name).c_str());
    std::printf("\n");
}

// The window gives its caption as its name and its controls exactly these names (nullopt: a
// control that gives none).
void ExpectNames(HWND window, const std::wstring& caption, const Heard& expected) {
    const std::optional<std::wstring> own = AccessibleName(window);
    const Heard heard = ChildNames(window);
    PrintHeard(own, heard);
    EXPECT_EQ(own, caption) << Spoken(own);
    for (const auto& name : expected)
        EXPECT_EQ(heard.count(name), expected.count(name))
            << Spoken(name) << " heard " << heard.count(name) << " times";
    for (const auto& name : heard) EXPECT_EQ(expected.count(name), heard.count(name)) << "unexpected " << Spoken(name);
}

// A box of the system's dialog class (a message box, or the toolkit's dialog made of system
// controls), which readers announce with its text when it opens.
bool IsSystemDialog(HWND window) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    return std::wstring(name) == L"#32770";
}

// The window that has the keyboard focus on the thread of window (another process's).
HWND FocusOf(HWND window) { return FocusOnThread(GetWindowThreadProcessId(window, nullptr)); }

// A key pressed and released on the focused control of window's thread.
void PressKey(HWND window, UINT key) { PostKey(FocusOf(window), key); }

struct ComApartment {
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
};

const std::wstring kBanner =
    L"『カルドネア』をお買い求めいただき、まことありがとうございます。"
    L"この度は弊社の不手際により、お客様にご迷惑をおかけしましたことを"
    L"心よりお詫び申し上げます。"
    L"本プログラムは『カルドネア』の不具合等を修正します。"
    L"[アップデート開始] ボタンでアップデートを開始します。";
const std::vector<std::wstring> kDialogLabels = {
    L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由",
    L"により、ここでインストール先フォルダを指定していただく必要がございます。",
    L"・[自動検索] では多少時間がかかります。",
    L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、",
    L"[手動設定] を行う必要があります。",
};

// The dialog's names with its buttons' captions and its progress line as given.
Heard DialogNames(const std::wstring& searchButton, const std::optional<std::wstring>& progress) {
    Heard names(kDialogLabels.begin(), kDialogLabels.end());
    names.insert({searchButton, L"手動設定", L"終了"});
    names.insert(progress);
    return names;
}

class SetupE2E : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = LinuxToWindows(Env("SETUP_E2E_EXE"));
        ASSERT_TRUE(Exists(exe_)) << "SETUP_E2E_EXE: " << Env("SETUP_E2E_EXE");
        shots_ = Env("SETUP_E2E_SHOTS");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ROKEM");
        CreateDirectoryW(L"D:\\Program Files (x86)", nullptr);
        CreateDirectoryW(L"D:\\Program Files (x86)\\ROKEMソフト", nullptr);
        CreateDirectoryW(kGameFolder.c_str(), nullptr);
        ASSERT_TRUE(Exists(kGameFolder)) << "drive D: is not prepared (run through run-e2e.sh)";
        WriteFile(Game(L"KLDN.EXE"), "MZ stand-in for the game's executable");
        WriteFile(Game(L"mg_data.mbl"), "stand-in for the game's data");
        for (const engine::RecordedPayload& payload : engine::UpdateSet) RemoveFile(Game(Wide(payload.fileName)));
    }

    static std::wstring Game(const std::wstring& name) { return kGameFolder + L"\\" + name; }

    // Named after the screen density when the run has one of its own ("update-error-144dpi").
    void Shot(const std::string& name) {
        if (shots_.empty()) return;
        Sleep(500);  // let the windows finish painting
        const std::string dpi = Env("SETUP_E2E_DPI");
        const std::string path = Screenshot(shots_, dpi.empty() ? name : name + "-" + dpi + "dpi");
        EXPECT_FALSE(path.empty()) << "no screenshot " << name;
        if (!path.empty()) std::printf("screenshot: %s\n", path.c_str());
    }

    // Presses "アップデート開始" in main and waits for the box of that caption (the error box or the
    // completion message); null when none came.
    HWND PressUpdateFor(const Process& setup, HWND main, const std::wstring& caption) {
        Click(Button(main, L"アップデート開始"));
        return WaitTopWindow(setup.Id(), caption, 60s);
    }
    HWND PressUpdateForError(const Process& setup, HWND main) { return PressUpdateFor(setup, main, kErrorCaption); }

    // Every target holds what the build recorded of its payload (CRC-32 of the decoded bytes).
    static void ExpectPayloadsWritten() {
        for (const engine::RecordedPayload& payload : engine::kRecordedPayloads)
            EXPECT_EQ(Crc32(ReadAll(Game(Wide(payload.fileName)))), payload.crc32) << payload.fileName;
    }

    // The box of a file that could not be made: the message with the box's ".", an empty line,
    // the system's sentence, and the line of what to do, which holds advice.
    static void ExpectCreateError(const std::vector<std::wstring>& lines, const std::wstring& path,
                                  const std::wstring& advice) {
        ASSERT_EQ(lines.size(), 4u) << Utf8(lines.front());
        EXPECT_EQ(lines[0], L"ファイル " + path + L" を作成できません.");
        EXPECT_EQ(lines[1], L"");
        EXPECT_FALSE(lines[2].empty());
        EXPECT_NE(lines[3].find(advice), std::wstring::npos) << Utf8(lines[3]);
    }

    HWND Button(HWND window, const std::wstring& caption) {
        HWND button = FindChild(window, L"Button", caption);
        EXPECT_NE(button, nullptr) << "no button " << Utf8(caption);
        return button;
    }

    std::wstring exe_;
    std::string shots_;
};

// The search walks D: past the recycle bin's deleted copy and the folder links to the installed
// game, within the usual time, and the update writes there and nowhere else.
TEST_F(SetupE2E, FirstRunSearchFindsGameThenUpdateWritesEveryTargetAndEnds) {
    ASSERT_TRUE(Exists(kDeletedCopy + L"\\KLDN.EXE")) << "drive D: is not laid out (run through run-e2e.sh)";
    const std::set<std::wstring> deletedCopy = Names(kDeletedCopy);
    Process setup(exe_);
    ASSERT_NE(setup.Id(), 0u);

    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr) << "the destination dialog did not open";
    EXPECT_EQ(FindTopWindow(setup.Id(), kMainCaption), nullptr) << "main window on screen before the dialog closed";
    Shot("destination-dialog");

    Click(Button(dialog, L"自動検索"));
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 60s);
    ASSERT_NE(main, nullptr) << "the search did not find the game on D:";
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(StoredSetting(), kGameFolder + L"\\");
    HWND destination = FindChildStartingWith(main, L"アップデート先：");
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(Text(destination), L"アップデート先：" + kGameFolder + L"\\");
    Shot("main-window");

    Click(Button(main, L"アップデート開始"));
    HWND info = WaitTopWindow(setup.Id(), kInfoCaption, 60s);
    ASSERT_NE(info, nullptr) << "no completion message";
    EXPECT_TRUE(test::Holds(ChildTexts(info), L"アップデート完了しました"));
    EXPECT_FALSE(IsWindowEnabled(main)) << "the message must be modal";

    // Every target as the build recorded its payload: size and CRC-32 of the decoded bytes.
    for (const engine::RecordedPayload& payload : engine::kRecordedPayloads) {
        const std::vector<char> written = ReadAll(Game(Wide(payload.fileName)));
        EXPECT_EQ(written.size(), payload.decodedSize) << payload.fileName;
        EXPECT_EQ(Crc32(written), payload.crc32) << payload.fileName;
    }
    EXPECT_EQ(Names(kGameFolder), WithTheUpdate({L"KLDN.EXE", L"mg_data.mbl"}));
    EXPECT_EQ(Names(kDeletedCopy), deletedCopy) << "the update reached the recycle bin";

    Click(Button(info, L"OK"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

TEST_F(SetupE2E, ExitInFirstRunDialogEndsSilently) {
    Process setup(exe_);
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr);

    Click(Button(dialog, L"終了"));
    // Record every window that shows until the process has ended: the dialog and nothing else.
    std::set<std::wstring> seen;
    const bool ended = WaitUntil(
        [&] {
            for (const std::wstring& caption : TopWindowCaptions(setup.Id())) seen.insert(caption);
            return !setup.Running();
        },
        30s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(setup.WaitExit(0ms), 0u);
    EXPECT_TRUE(test::AllEqual(seen, kDialogCaption));
    EXPECT_EQ(StoredSetting(), std::nullopt);
    EXPECT_FALSE(Exists(Game(L"mg_gra3.mbl")));
}

TEST_F(SetupE2E, OneCopyPerLogon) {
    test::StoreGameDir(kGameFolder + L"\\");
    {
        Process first(exe_);
        HWND main = WaitTopWindow(first.Id(), kMainCaption, 30s);
        ASSERT_NE(main, nullptr);
        const RECT before = WindowRect(main);

        Process second(exe_);
        EXPECT_EQ(second.WaitExit(15s), 1u) << "a second copy must end at once with 1";
        EXPECT_TRUE(IsWindowVisible(main));
        const RECT after = WindowRect(main);
        EXPECT_TRUE(EqualRect(&before, &after));

        Click(Button(main, L"終了"));
        EXPECT_EQ(first.WaitExit(30s), 0u);
    }

    // Ten started together: exactly one holds the mutex and runs, the other nine end with 1.
    std::vector<Process> copies;
    for (int i = 0; i < 10; ++i) copies.emplace_back(exe_);
    auto ended = [&] {
        int count = 0;
        for (Process& p : copies) count += !p.Running();
        return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return ended() >= 9; }, 60s)) << ended() << " of 10 ended";
    Process* survivor = nullptr;
    for (Process& p : copies) {
        if (p.Running()) {
            EXPECT_EQ(survivor, nullptr) << "two copies run";
            survivor = &p;
        }
    }
    ASSERT_NE(survivor, nullptr) << "no copy runs";
    // Its main window is up only once it holds the mutex: from then on it cannot end with 1, so
    // the outcome is decided without waiting for a tenth exit that must not come.
    ASSERT_NE(WaitTopWindow(survivor->Id(), kMainCaption, 30s), nullptr);
    EXPECT_TRUE(survivor->Running());
    for (Process& p : copies) {
        if (&p != survivor) {
            EXPECT_EQ(p.WaitExit(0ms), 1u);
        }
    }

    // Killed, the running copy leaves nothing behind: the next start runs normally.
    survivor->Kill();
    Process next(exe_);
    HWND main = WaitTopWindow(next.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr) << "a start after the kill did not run";
    Click(Button(main, L"終了"));
    EXPECT_EQ(next.WaitExit(30s), 0u);
}

TEST_F(SetupE2E, ChangeDestinationByHandThenLeaveDialogWithoutChoice) {
    test::StoreGameDir(L"D:\\Old\\");
    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    HWND destination = FindChildStartingWith(main, L"アップデート先：");
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(Text(destination), L"アップデート先：D:\\Old\\");

    // By hand: the folder typed into the folder dialog holds mg_data.mbl, so it is taken.
    Click(Button(main, L"アップデート先変更"));
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the dialog must be modal";
    Click(Button(dialog, L"手動設定"));
    HWND chooser = WaitTopWindow(setup.Id(), L"ディレクトリの選択", 30s);
    ASSERT_NE(chooser, nullptr);
    HWND nameBox = FindChildOfClass(chooser, L"Edit");
    ASSERT_NE(nameBox, nullptr);
    SetText(nameBox, kGameFolder);
    Click(Button(chooser, L"OK"));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }, 30s));
    EXPECT_EQ(StoredSetting(), kGameFolder + L"\\");
    EXPECT_EQ(Text(destination), L"アップデート先：" + kGameFolder + L"\\");

    // Left with "終了": the setting and the destination line stay as they were.
    Click(Button(main, L"アップデート先変更"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 30s));
    Click(Button(dialog, L"終了"));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }, 30s));
    EXPECT_EQ(StoredSetting(), kGameFolder + L"\\");
    EXPECT_EQ(Text(destination), L"アップデート先：" + kGameFolder + L"\\");

    Click(Button(main, L"終了"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
    EXPECT_FALSE(Exists(Game(L"mg_gra3.mbl"))) << "nothing is written without the update button";
}

TEST_F(SetupE2E, StartedMaximisedOpensMaximised) {
    test::StoreGameDir(kGameFolder + L"\\");
    Process setup(exe_, SW_SHOWMAXIMIZED);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsZoomed(main));
    Click(Button(main, L"終了"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// At 150 % (and any other density SETUP_E2E_DPI names, with the prefix's LogPixels set to it by
// run-e2e.sh): the main window, the destination dialog, the error box and the completion message
// are laid out for the screen, and screenshots show each. Skipped in the suite's own 96-dpi prefix.
TEST_F(SetupE2E, WindowsAtTheScreenDensityOfThePrefix) {
    const std::string dpiText = Env("SETUP_E2E_DPI");
    if (dpiText.empty()) GTEST_SKIP() << "run by setup_e2e_dpi144 only";
    const int dpi = std::atoi(dpiText.c_str());
    SetProcessDPIAware();  // measure in the screen's pixels, as SETUP.exe lays them out
    test::StoreGameDir(kGameFolder + L"\\");
    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    HWND update = Button(main, L"アップデート開始");
    ASSERT_NE(update, nullptr);
    const RECT r = WindowRect(update);
    // 113 x 33 pixels at 96 dpi, to the nearest pixel.
    EXPECT_LE(std::abs((r.right - r.left) * 96 - 113 * dpi) * 2, 96) << "width " << r.right - r.left;
    EXPECT_LE(std::abs((r.bottom - r.top) * 96 - 33 * dpi) * 2, 96) << "height " << r.bottom - r.top;
    Shot("main-window");

    Click(Button(main, L"アップデート先変更"));
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr);
    Shot("destination-dialog");
    Click(Button(dialog, L"終了"));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, 30s));

    // The system's error box, then the toolkit's message dialog.
    WriteFile(Game(L"mg_gra3.mbl"), "old bytes");
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_READONLY);
    Click(update);
    HWND error = WaitTopWindow(setup.Id(), kErrorCaption, 60s);
    ASSERT_NE(error, nullptr);
    Shot("update-error");
    Click(Button(error, L"OK"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main); }, 10s));
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_NORMAL);
    Click(update);
    HWND info = WaitTopWindow(setup.Id(), kInfoCaption, 60s);
    ASSERT_NE(info, nullptr);
    HWND ok = Button(info, L"OK");
    ASSERT_NE(ok, nullptr);
    const RECT okRect = WindowRect(ok);  // 75 x 25 at 96 dpi
    EXPECT_LE(std::abs((okRect.right - okRect.left) * 96 - 75 * dpi) * 2, 96) << "width " << okRect.right - okRect.left;
    EXPECT_LE(std::abs((okRect.bottom - okRect.top) * 96 - 25 * dpi) * 2, 96)
        << "height " << okRect.bottom - okRect.top;
    Shot("update-done");
    Click(ok);
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

TEST_F(SetupE2E, UpdateFailureShowsErrorBoxAndWindowStaysUsable) {
    test::StoreGameDir(kGameFolder + L"\\");
    WriteFile(Game(L"mg_gra3.mbl"), "old bytes");
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_READONLY);

    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    HWND error = PressUpdateForError(setup, main);
    ASSERT_NE(error, nullptr) << "no error box";
    // The message ends in a Japanese character, so the box adds "."; below it, after an empty
    // line, the system's reason and what the player can do about a read-only file.
    ExpectCreateError(BoxLines(error), Game(L"mg_gra3.mbl"), L"読み取り専用を外す");
    EXPECT_EQ(FindTopWindow(setup.Id(), kInfoCaption), nullptr) << "completion reported after a failure";
    const std::vector<char> old = ReadAll(Game(L"mg_gra3.mbl"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "old bytes");
    EXPECT_EQ(Names(kGameFolder), (std::set<std::wstring>{L"KLDN.EXE", L"mg_data.mbl", L"mg_gra3.mbl"}))
        << "a failed update leaves nothing of its own";
    Shot("update-error");
    Click(Button(error, L"OK"));

    // The window goes on: once the target is writable, the same button updates and ends.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && IsWindowVisible(main); }, 10s));
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_NORMAL);
    HWND info = PressUpdateFor(setup, main, kInfoCaption);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ReadAll(Game(L"mg_gra3.mbl")).size(), engine::kRecordedPayloads[0].decodedSize);
    Click(Button(info, L"OK"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// The game still runs and holds mg_data2.mbl open without sharing: the box names the file, says
// that it is in use and to close the game; nothing changes. Once the game has ended, the same
// button writes both files.
TEST_F(SetupE2E, GameHoldingItsFileIsToldToCloseAndAPressAfterwardsUpdates) {
    test::StoreGameDir(kGameFolder + L"\\");
    WriteFile(Game(L"mg_gra3.mbl"), "old gra3");
    WriteFile(Game(L"mg_data2.mbl"), "old data2");
    HeldByTheGame game(Game(L"mg_data2.mbl"));
    ASSERT_TRUE(game.Holding());

    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    HWND error = PressUpdateForError(setup, main);
    ASSERT_NE(error, nullptr) << "no error box";
    ExpectCreateError(BoxLines(error), Game(L"mg_data2.mbl"), kInUseLine);
    EXPECT_EQ(ReadAll(Game(L"mg_gra3.mbl")), std::vector<char>({'o', 'l', 'd', ' ', 'g', 'r', 'a', '3'}));
    EXPECT_EQ(Names(kGameFolder),
              (std::set<std::wstring>{L"KLDN.EXE", L"mg_data.mbl", L"mg_data2.mbl", L"mg_gra3.mbl"}));
    Shot("update-error-in-use");
    Click(Button(error, L"OK"));

    game.Release();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && IsWindowVisible(main); }, 10s));
    HWND info = PressUpdateFor(setup, main, kInfoCaption);
    ASSERT_NE(info, nullptr) << "no completion after the game ended";
    ExpectPayloadsWritten();
    Click(Button(info, L"OK"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// A program that lets go of the file a second after the press, as a virus scanner does: the update
// waits for it and completes, with no error box.
TEST_F(SetupE2E, BriefLockAfterThePressIsWaitedOut) {
    test::StoreGameDir(kGameFolder + L"\\");
    WriteFile(Game(L"mg_gra3.mbl"), "old gra3");
    WriteFile(Game(L"mg_data2.mbl"), "old data2");
    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);

    HeldByTheGame scanner(Game(L"mg_data2.mbl"));
    ASSERT_TRUE(scanner.Holding());
    Click(Button(main, L"アップデート開始"));
    Sleep(1000);
    scanner.Release();

    HWND error = nullptr;
    HWND info = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            error = FindTopWindow(setup.Id(), kErrorCaption);
            info = FindTopWindow(setup.Id(), kInfoCaption);
            return error || info;
        },
        60s));
    ASSERT_EQ(error, nullptr) << Utf8(BoxLines(error).front());
    ExpectPayloadsWritten();
    EXPECT_EQ(Names(kGameFolder), WithTheUpdate({L"KLDN.EXE", L"mg_data.mbl"}));
    Click(Button(info, L"OK"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// A game folder on a drive of 300 KB, too small for the update: the box gives the write error's
// line, the drive's free room and the room needed; nothing is written.
TEST_F(SetupE2E, DriveWithoutRoomIsNamedWithItsFigures) {
    const std::wstring folder = L"F:\\カルドネア";
    if (GetDriveTypeW(L"F:\\") != DRIVE_FIXED)
        GTEST_SKIP() << "no small drive F: (run-e2e.sh mounts one when it runs as root)";
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFile(folder + L"\\mg_gra3.mbl", "old gra3");
    WriteFile(folder + L"\\mg_data2.mbl", "old data2");
    test::StoreGameDir(folder + L"\\");

    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    HWND error = PressUpdateForError(setup, main);
    ASSERT_NE(error, nullptr) << "no error box";
    const auto lines = BoxLines(error);
    ASSERT_EQ(lines.size(), 5u) << Utf8(lines.front());
    EXPECT_EQ(lines[0], L"ストリームへの書き込みエラー.");
    EXPECT_EQ(lines[1], L"");
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3].rfind(L"F:\\ の空きは ", 0), 0u) << Utf8(lines[3]);
    std::uint64_t needed = engine::kRoomMargin;
    for (const auto& payload : engine::UpdateSet) needed += payload.decodedSize;
    const std::wstring need = L"アップデートには " + FromUtf8(engine::ReadableSize(needed, engine::Rounding::Up));
    EXPECT_NE(lines[3].find(need), std::wstring::npos) << Utf8(lines[3]);
    EXPECT_EQ(lines[4], kNoRoomLine);
    EXPECT_EQ(Names(folder), (std::set<std::wstring>{L"mg_data2.mbl", L"mg_gra3.mbl"}));
    EXPECT_EQ(ReadAll(folder + L"\\mg_data2.mbl").size(), 9u);
    Shot("update-error-no-room");
    Click(Button(error, L"OK"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main); }, 10s));
    Click(Button(main, L"終了"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

TEST_F(SetupE2E, AbortDuringSearchReportsNotFoundAndLeavesDialogIdle) {
    RemoveFile(Game(L"KLDN.EXE"));  // nothing to find: the walk goes on into E:'s large tree

    Process setup(exe_);
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr);
    Click(Button(dialog, L"自動検索"));

    HWND abort = nullptr;
    HWND progress = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            abort = FindChild(dialog, L"Button", L"中止");
            progress = FindChildStartingWith(dialog, L"検索中 E:\\");
            return abort && progress;
        },
        60s))
        << "the search never reached E:";
    EXPECT_FALSE(IsWindowEnabled(Button(dialog, L"手動設定")));
    EXPECT_FALSE(IsWindowEnabled(Button(dialog, L"終了")));
    Shot("searching");

    Click(abort);
    HWND info = WaitTopWindow(setup.Id(), kInfoCaption, 30s);
    ASSERT_NE(info, nullptr) << "no not-found message after the abort";
    EXPECT_TRUE(test::Holds(ChildTexts(info), L"ＨＤＤ上にゲームデータを発見できませんでした。"));
    HWND dismiss = Button(info, L"中止(&A)");
    const std::wstring lastProgress = Text(progress);

    Click(dismiss);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(info) || !IsWindowVisible(info); }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(dialog); }, 10s));
    EXPECT_NE(FindChild(dialog, L"Button", L"自動検索"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Button(dialog, L"手動設定")));
    EXPECT_TRUE(IsWindowEnabled(Button(dialog, L"終了")));
    EXPECT_EQ(Text(progress), lastProgress) << "the progress line keeps the last folder searched";
    EXPECT_EQ(StoredSetting(), std::nullopt);

    Click(Button(dialog, L"終了"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// Both windows, the not-found message and the error box, read as a screen reader reads them:
// every window and control gives its text as its name, the banner its five lines, and the
// progress line follows the folder being searched.
TEST_F(SetupE2E, ScreenReaderHearsEveryWindowAndControl) {
    const ComApartment com;
    test::StoreGameDir(kGameFolder + L"\\");
    RemoveFile(Game(L"KLDN.EXE"));  // nothing to find: the search walks on into E:'s large tree
    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    const std::wstring destination = L"アップデート先：" + kGameFolder + L"\\";
    ExpectNames(main, kMainCaption, {kBanner, L"アップデート開始", L"終了", L"アップデート先変更", destination});

    Click(Button(main, L"アップデート先変更"));
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr);
    ExpectNames(dialog, kDialogCaption, DialogNames(L"自動検索", std::nullopt));  // no search yet: an empty line

    // While the search runs, the progress line's name is the folder it is in, and changes with it.
    Click(Button(dialog, L"自動検索"));
    HWND progress = nullptr;
    std::wstring first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND child : Children(dialog)) {
                const std::optional<std::wstring> name = AccessibleName(child);
                if (name && name->starts_with(L"検索中 E:\\")) {
                    progress = child;
                    first = *name;
                    return true;
                }
            }
            return false;
        },
        60s))
        << "no control was heard naming a folder of E:";
    std::optional<std::wstring> later;
    EXPECT_TRUE(WaitUntil(
        [&] {
            later = AccessibleName(progress);
            return later && *later != first && later->starts_with(L"検索中 E:\\");
        },
        30s))
        << "the progress line's name stayed " << Utf8(first) << ", now " << Spoken(later);
    EXPECT_EQ(ChildNames(dialog).count(L"中止"), 1u) << "the search button is heard as the abort it has become";

    Click(Button(dialog, L"中止"));
    HWND info = WaitTopWindow(setup.Id(), kInfoCaption, 30s);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(IsSystemDialog(info));
    // The icon gives no name; the button's "&" marks its access key and is not spoken.
    ExpectNames(info, kInfoCaption, {std::nullopt, L"ＨＤＤ上にゲームデータを発見できませんでした。", L"中止(A)"});
    Click(Button(info, L"中止(&A)"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(dialog) && !IsWindow(info); }, 10s));
    ExpectNames(dialog, kDialogCaption, DialogNames(L"自動検索", Text(progress)));
    EXPECT_TRUE(AccessibleName(progress).value_or(L"").starts_with(L"検索中 E:\\")) << "keeps the last folder";

    Click(Button(dialog, L"終了"));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }, 30s));

    // The standard error box is the system's message box, and reads its message.
    WriteFile(Game(L"mg_gra3.mbl"), "old bytes");
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_READONLY);
    HWND error = PressUpdateForError(setup, main);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(IsSystemDialog(error));
    const Heard heard = ChildNames(error);
    PrintHeard(AccessibleName(error), heard);
    std::wstring message;  // its longest text
    for (const std::wstring& text : ChildTexts(error))
        if (text.size() > message.size()) message = text;
    EXPECT_EQ(message.rfind(L"ファイル " + Game(L"mg_gra3.mbl"), 0), 0u) << Utf8(message);
    EXPECT_EQ(heard.count(message), 1u) << "the box's message is not heard";
    EXPECT_EQ(heard.count(L"OK"), 1u);
    EXPECT_EQ(AccessibleName(error), kErrorCaption);
    Click(Button(error, L"OK"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main); }, 10s));
    SetFileAttributesW(Game(L"mg_gra3.mbl").c_str(), FILE_ATTRIBUTE_NORMAL);

    Click(Button(main, L"終了"));
    EXPECT_EQ(setup.WaitExit(30s), 0u);
}

// Waits for a control of window to have the focus (a window just shown or enabled again gets it
// a moment later); false when none has it.
bool WaitForFocusIn(HWND window) {
    return WaitUntil(
        [&] {
            HWND focus = FocusOf(window);
            return focus && IsChild(window, focus);
        },
        10s);
}

// Tab from the focused button reaches each of them in the form's tab order and back, and the
// focused one shows its focus (the focus rectangle is not hidden).
void ExpectTabOrder(HWND window, const std::vector<std::wstring>& order) {
    ASSERT_TRUE(WaitForFocusIn(window)) << "no control of the window has the focus";
    HWND focus = FocusOf(window);
    const auto start = std::find(order.begin(), order.end(), Text(focus));
    ASSERT_NE(start, order.end()) << "the focus is on " << Utf8(Text(focus));
    for (std::size_t step = 1; step <= order.size(); ++step) {
        const std::wstring& next = order[(static_cast<std::size_t>(start - order.begin()) + step) % order.size()];
        SCOPED_TRACE(Utf8(next));
        PressKey(window, VK_TAB);
        ASSERT_TRUE(WaitUntil([&] { return Text(focus = FocusOf(window)) == next; }, 10s))
            << "Tab went to " << Utf8(Text(focus));
        DWORD_PTR state = 0, cues = 0;
        SendMessageTimeoutW(focus, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
        SendMessageTimeoutW(focus, WM_QUERYUISTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &cues);
        EXPECT_TRUE(state & BST_FOCUS);
        EXPECT_FALSE(cues & UISF_HIDEFOCUS) << "the focus rectangle is hidden";
    }
}

// Tabs to the button of that caption and presses Enter on it.
void PressWithEnter(HWND window, const std::wstring& caption) {
    ASSERT_TRUE(WaitForFocusIn(window)) << "no control of the window has the focus";
    for (int tabs = 0; tabs < 4 && Text(FocusOf(window)) != caption; ++tabs) {
        const HWND before = FocusOf(window);
        PressKey(window, VK_TAB);
        WaitUntil([&] { return FocusOf(window) != before; }, 10s);
    }
    ASSERT_EQ(Text(FocusOf(window)), caption);
    PressKey(window, VK_RETURN);
}

// Each window's buttons, walked with Tab, and pressed with Enter: the dialog opened, left, and the
// program ended from the keyboard alone.
TEST_F(SetupE2E, KeyboardReachesAndPressesEveryButton) {
    test::StoreGameDir(kGameFolder + L"\\");
    Process setup(exe_);
    HWND main = WaitTopWindow(setup.Id(), kMainCaption, 30s);
    ASSERT_NE(main, nullptr);
    ExpectTabOrder(main, {L"アップデート開始", L"終了", L"アップデート先変更"});

    PressWithEnter(main, L"アップデート先変更");
    HWND dialog = WaitTopWindow(setup.Id(), kDialogCaption, 30s);
    ASSERT_NE(dialog, nullptr) << "Enter did not press アップデート先変更";
    ExpectTabOrder(dialog, {L"自動検索", L"手動設定", L"終了"});
    PressWithEnter(dialog, L"終了");
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && IsWindowEnabled(main); }, 30s))
        << "Enter did not press 終了 of the dialog";

    PressWithEnter(main, L"終了");
    EXPECT_EQ(setup.WaitExit(30s), 0u) << "Enter did not press 終了";
}

}  // namespace
}  // namespace setup::e2e
