// The window on the Windows API as the user meets it: its frame, its
// controls and their places, texts and settings, the tab order, the owner
// that carries the application title, and the command behind the button.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "front/rescue_command.h"
#include "front/welcome_lines.h"
#include "front/win32/application.h"
#include "front/win32/error_box.h"
#include "front/win32/form_font.h"
#include "front/win32/message_loop.h"
#include "front/win32/tform1.h"
#include "front/win32/work_area.h"
#include "front/window_layout.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"
#include "pet/system/fault_seam.h"
#include "tests/test_files.h"
#include "tests/windows/windows_support.h"
#include "text/wide_text.h"

namespace {

using namespace testing_support;
using front::win32::Form1;
using front::win32::TForm1;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

std::vector<std::wstring> LinesOf(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// A control's place relative to its parent's client area.
RECT PlaceOf(HWND control) {
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

void ExpectPlace(HWND control, int left, int top, int width, int height) {
  const RECT place = PlaceOf(control);
  EXPECT_EQ(place.left, left);
  EXPECT_EQ(place.top, top);
  EXPECT_EQ(place.right - place.left, width);
  EXPECT_EQ(place.bottom - place.top, height);
}

LONG_PTR StyleOf(HWND window) { return ::GetWindowLongPtrW(window, GWL_STYLE); }

class ScriptedChooser : public front::FileChooser {
 public:
  void SetInitialDir(const std::string& folder) override { initialDir = folder; }
  bool Execute() override {
    ++asked;
    buttonEnabledMeanwhile = ::IsWindowEnabled(Form1->Button1) != FALSE;
    return !chosen.empty();
  }
  std::string FileName() const override { return chosen; }
  std::string initialDir;
  std::string chosen;
  int asked = 0;
  bool buttonEnabledMeanwhile = true;
};

class Win32Window : public testing::Test {
 protected:
  Win32Window() : application_(::GetModuleHandleW(nullptr)) {
    form_ = std::make_unique<TForm1>(::GetModuleHandleW(nullptr), application_.Handle());
    if (application_.Handle() == nullptr || form_->Handle == nullptr) {
      ADD_FAILURE() << "the windows could not be created (no display?)";
    }
    Form1 = form_.get();
    application_.SetMainWindow(form_->Handle);
    form_->Show(SW_SHOWNORMAL);
    form_->SetFileChooser(chooser_);
    form_->SetErrorDisplay([this](HWND owner, const std::string& text) {
      errors_.push_back({owner, text});
    });
  }
  ~Win32Window() override { Form1 = nullptr; }

  struct Shown {
    HWND owner;
    std::string text;
  };
  front::win32::Application application_;
  std::unique_ptr<TForm1> form_;
  ScriptedChooser chooser_;
  std::vector<Shown> errors_;
  TempDir dir_;
};

TEST_F(Win32Window, IsAFixedWindowCaptionedPellorinOwnedByTheApplicationTitle) {
  EXPECT_EQ(TextOf(form_->Handle), L"Pellorin");
  EXPECT_EQ(ClassOf(form_->Handle), L"TForm1");
  const HWND owner = ::GetWindow(form_->Handle, GW_OWNER);
  EXPECT_EQ(owner, application_.Handle());
  EXPECT_EQ(TextOf(owner), L"Brelwick's Tirnvale");
  // The taskbar entry is the owner's: an owned window gets none.
  EXPECT_EQ(::GetWindow(owner, GW_OWNER), nullptr);
  EXPECT_EQ(::GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(::GetWindowLongPtrW(form_->Handle, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  const LONG_PTR style = StyleOf(form_->Handle);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  RECT frame{}, client{};
  ::GetWindowRect(form_->Handle, &frame);
  ::GetClientRect(form_->Handle, &client);
  EXPECT_EQ(frame.left, 279);
  EXPECT_EQ(frame.top, 159);
  EXPECT_EQ(client.right, 235);
  EXPECT_EQ(client.bottom, 315);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(::GetClassLongPtrW(form_->Handle, GCLP_HBRBACKGROUND)),
            ::GetSysColorBrush(COLOR_BTNFACE));
}

// Where the window opens on screens of every size: where the design puts
// it when it fits, else moved in just as far as needed.
struct PlacementCase {
  const char* what;
  RECT frame;
  RECT area;
  RECT placed;
};

TEST(WindowPlacement, MovesTheFrameInAsLittleAsNeeded) {
  const PlacementCase cases[] = {
      {"fits", {279, 159, 520, 500}, {0, 0, 1024, 768}, {279, 159, 520, 500}},
      {"fits exactly", {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {"off the bottom", {558, 318, 1036, 988}, {0, 0, 1024, 728}, {546, 58, 1024, 728}},
      {"off the left and top", {-30, -5, 200, 300}, {0, 0, 800, 600}, {0, 0, 230, 305}},
      {"on a second monitor",
       {2000, 900, 2240, 1240},
       {1920, 0, 3200, 1024},
       {2000, 684, 2240, 1024}},
      {"taller than the area", {279, 159, 520, 900}, {0, 40, 1024, 600}, {279, 40, 520, 781}},
      {"wider than the area", {279, 159, 1379, 400}, {0, 0, 1024, 768}, {0, 159, 1100, 400}},
  };
  for (const PlacementCase& test : cases) {
    const RECT placed = front::win32::MovedInside(test.frame, test.area);
    EXPECT_EQ(placed.left, test.placed.left) << test.what;
    EXPECT_EQ(placed.top, test.placed.top) << test.what;
    EXPECT_EQ(placed.right, test.placed.right) << test.what;
    EXPECT_EQ(placed.bottom, test.placed.bottom) << test.what;
  }
}

// The program's icon (windows_resources_test.cpp checks its images) on the
// window and on the taskbar entry.
TEST_F(Win32Window, CarriesTheProgramsIcon) {
  EXPECT_NE(::GetClassLongPtrW(form_->Handle, GCLP_HICON), 0);
  EXPECT_NE(::GetClassLongPtrW(application_.Handle(), GCLP_HICON), 0);
}

TEST_F(Win32Window, PlacesItsControlsWithTheirTextsAndFont) {
  ExpectPlace(form_->GroupBox1, 8, 8, 121, 49);
  ExpectPlace(form_->Button1, 8, 16, 105, 25);
  ExpectPlace(form_->Memo1, 8, 72, 217, 201);
  ExpectPlace(form_->Label1, 8, 280, 143, 13);
  ExpectPlace(form_->Label2, 8, 296, 217, 13);
  EXPECT_EQ(::GetParent(form_->Button1), form_->GroupBox1);
  EXPECT_EQ(TextOf(form_->GroupBox1), L"Pet file");
  EXPECT_EQ(TextOf(form_->Button1), L"Get runaway back");
  EXPECT_FALSE(TextOf(form_->Label1).empty());
  EXPECT_FALSE(TextOf(form_->Label2).empty());

  const auto formFont = reinterpret_cast<HFONT>(::SendMessageW(form_->Memo1, WM_GETFONT, 0, 0));
  for (HWND control :
       {form_->GroupBox1, form_->Button1, form_->Memo1, form_->Label1, form_->Label2}) {
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), formFont);
  }
  LOGFONTW font{};
  ASSERT_EQ(::GetObjectW(formFont, sizeof font, &font), static_cast<int>(sizeof font));
  EXPECT_EQ(font.lfHeight, -11);  // 8 points at 96 dots per inch
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  // "MS Sans Serif", unless what the system draws for it wraps the welcome.
  if (std::wstring(font.lfFaceName) != L"MS Sans Serif") {
    const HFONT requested = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                          DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif");
    ::SendMessageW(form_->Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(requested), FALSE);
    EXPECT_GT(::SendMessageW(form_->Memo1, EM_GETLINECOUNT, 0, 0), 19)
        << "the window left \"MS Sans Serif\" for " << text::ToUtf8(font.lfFaceName)
        << " though the welcome fits in it";
    ::SendMessageW(form_->Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), FALSE);
    ::DeleteObject(requested);
  }
}

// Each welcome line stays one line in the memo, whatever face the system
// puts in place of the one asked for.
TEST_F(Win32Window, EachWelcomeLineFitsTheMemoOnOneLine) {
  EXPECT_EQ(::SendMessageW(form_->Memo1, EM_GETLINECOUNT, 0, 0), 19);
  for (int line = 0; line < 19; ++line) {
    wchar_t text[128] = {};
    *reinterpret_cast<WORD*>(text) = 127;
    text[::SendMessageW(form_->Memo1, EM_GETLINE, line, reinterpret_cast<LPARAM>(text))] = L'\0';
    EXPECT_EQ(text::ToUtf8(text), front::WelcomeLineTexts[line]) << "line " << line;
  }
}

// Lines that fit whatever the system draws keep the face asked for, even
// where the system draws another one.
TEST_F(Win32Window, ShortLinesKeepTheRequestedFace) {
  const HFONT font = front::win32::CreateFormFont(form_->Memo1, 11, {L"Welcome", L"back."});
  LOGFONTW chosen{};
  ASSERT_EQ(::GetObjectW(font, sizeof chosen, &chosen), static_cast<int>(sizeof chosen));
  EXPECT_STREQ(chosen.lfFaceName, L"MS Sans Serif");
  ::SendMessageW(form_->Memo1, WM_SETFONT, ::SendMessageW(form_->Button1, WM_GETFONT, 0, 0), FALSE);
  ::DeleteObject(font);
}

TEST_F(Win32Window, MemoIsReadOnlyWithAVerticalScrollBarWordWrapAndTheWelcome) {
  const LONG_PTR style = StyleOf(form_->Memo1);
  EXPECT_EQ(ClassOf(form_->Memo1), L"Edit");
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  // No horizontal scrolling: long lines wrap at words.
  EXPECT_FALSE(style & (WS_HSCROLL | ES_AUTOHSCROLL));

  const std::vector<std::wstring> lines = LinesOf(TextOf(form_->Memo1));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], L"Welcome to Brelwick's Pellorin.");
  EXPECT_EQ(lines[1], L"This little tool will bring you your runaways ");
  EXPECT_EQ(lines[3], L"");
  EXPECT_EQ(lines[6], L"\"Adopted Petz\" folder.");
  EXPECT_EQ(lines[12], L"- Click on \"Get runaway back\" and ");
  EXPECT_EQ(lines[16], L"");
  EXPECT_EQ(lines[17], L"If you have any problems email me at ");
  EXPECT_EQ(lines[18], Wide(PELLORIN_CONTACT));
}

TEST_F(Win32Window, TabMovesFromTheButtonToTheMemoAndBack) {
  EXPECT_EQ(::GetFocus(), form_->Button1);
  EXPECT_EQ(::GetNextDlgTabItem(form_->Handle, form_->Button1, FALSE), form_->Memo1);
  EXPECT_EQ(::GetNextDlgTabItem(form_->Handle, form_->Memo1, FALSE), form_->Button1);
  // The memo lets Tab through to the dialog manager instead of keeping it.
  MSG tab{form_->Memo1, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  const LRESULT wanted =
      ::SendMessageW(form_->Memo1, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
  EXPECT_FALSE(wanted & (DLGC_WANTTAB | DLGC_WANTALLKEYS));
}

// The two keys that press the default button, with the key data of their
// WM_KEYDOWN (the keypad's Enter is an extended key).
constexpr struct {
  const char* key;
  LPARAM lParam;
} EnterKeys[] = {{"Return", 0x001C0001}, {"keypad Enter", 0x011C0001}};

// Return and keypad Enter reach the button through the dialog manager, as
// the message loop hands them over, from the start and after a command.
TEST_F(Win32Window, ReturnAndKeypadEnterClickTheFocusedButton) {
  int clicks = 0;
  for (const auto& key : EnterKeys) {
    ASSERT_EQ(::GetFocus(), form_->Button1) << key.key;
    ::PostMessageW(form_->Button1, WM_KEYDOWN, VK_RETURN, key.lParam);
    front::win32::ProcessMessages(form_->Handle);
    EXPECT_EQ(chooser_.asked, ++clicks) << key.key << " did not click the button";
  }
  // On the memo, Return clicks nothing.
  ::SetFocus(form_->Memo1);
  ::PostMessageW(form_->Memo1, WM_KEYDOWN, VK_RETURN, EnterKeys[0].lParam);
  front::win32::ProcessMessages(form_->Handle);
  EXPECT_EQ(chooser_.asked, clicks);
}

// Tab takes the focus to the memo and back through the dialog manager,
// which resets the default button on the way: Return must still click it.
TEST_F(Win32Window, ReturnClicksTheButtonAfterTabLeftItAndCameBack) {
  const auto press = [this](WPARAM key, LPARAM lParam) {
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, lParam);
    front::win32::ProcessMessages(form_->Handle);
  };
  int clicks = 0;
  for (const auto& key : EnterKeys) {
    press(VK_TAB, 0x000F0001);
    ASSERT_EQ(::GetFocus(), form_->Memo1) << key.key;
    press(VK_TAB, 0x000F0001);
    ASSERT_EQ(::GetFocus(), form_->Button1) << key.key;
    EXPECT_EQ(::SendMessageW(form_->Button1, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON,
              DLGC_DEFPUSHBUTTON)
        << "the focused button is not drawn as the default one";
    press(VK_RETURN, key.lParam);
    EXPECT_EQ(chooser_.asked, ++clicks) << key.key << " after Tab did not click the button";
  }
}

bool RunsUnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What a screen reader learns of each part of the window through the
// system's accessibility layer (Microsoft Active Accessibility, which UI
// Automation reads too): a name and a role. Wine's layer has no objects of
// its own for buttons, labels and the window's frame: there it answers with
// the generic client role or not at all, and the test says so.
TEST_F(Win32Window, EveryPartHasAnAccessibleNameAndRole) {
  ::CoInitialize(nullptr);
  const struct {
    const char* what;
    HWND window;
    LONG object;
    std::wstring name;
    LONG role;
  } parts[] = {
      {"window", form_->Handle, OBJID_WINDOW, L"Pellorin", ROLE_SYSTEM_WINDOW},
      {"window's client area", form_->Handle, OBJID_CLIENT, L"Pellorin", ROLE_SYSTEM_CLIENT},
      {"GroupBox1", form_->GroupBox1, OBJID_CLIENT, L"Pet file", ROLE_SYSTEM_GROUPING},
      {"Button1", form_->Button1, OBJID_CLIENT, L"Get runaway back", ROLE_SYSTEM_PUSHBUTTON},
      {"Memo1", form_->Memo1, OBJID_CLIENT, Wide(front::layout::MemoAccessibleName),
       ROLE_SYSTEM_TEXT},
      {"Label1", form_->Label1, OBJID_CLIENT, Wide(front::layout::Label1.Caption),
       ROLE_SYSTEM_STATICTEXT},
      {"Label2", form_->Label2, OBJID_CLIENT, Wide(front::layout::Label2.Caption),
       ROLE_SYSTEM_STATICTEXT},
  };
  const bool wine = RunsUnderWine();
  std::string missingUnderWine;
  const auto missing = [&](const char* what, const char* property) {
    missingUnderWine += (missingUnderWine.empty() ? " " : ", ") + std::string(what) + property;
  };
  for (const auto& part : parts) {
    IAccessible* accessible = nullptr;
    ASSERT_EQ(
        ::AccessibleObjectFromWindow(part.window, static_cast<DWORD>(part.object),
                                     __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)),
        S_OK)
        << part.what;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT named = accessible->get_accName(self, &name);
    VARIANT role{};
    const HRESULT roled = accessible->get_accRole(self, &role);
    accessible->Release();

    if (wine && named == E_NOTIMPL) {
      missing(part.what, "'s name");
    } else {
      EXPECT_EQ(named, S_OK) << part.what;
      EXPECT_EQ(std::wstring(name != nullptr ? name : L""), part.name) << part.what;
    }
    ::SysFreeString(name);
    if (wine && part.role != ROLE_SYSTEM_CLIENT &&
        (roled == E_NOTIMPL || (role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_CLIENT))) {
      missing(part.what, "'s role");
    } else {
      EXPECT_EQ(roled, S_OK) << part.what;
      EXPECT_EQ(role.vt, VT_I4) << part.what;
      EXPECT_EQ(role.lVal, part.role) << part.what;
    }
  }
  if (!missingUnderWine.empty()) {
    std::cout << "Wine's accessibility layer does not tell:" << missingUnderWine << "\n";
  }
  // The memo's label names it for screen readers only.
  EXPECT_FALSE(::IsWindowVisible(form_->Memo1Label));
  EXPECT_EQ(::GetWindow(form_->Memo1, GW_HWNDPREV), form_->Memo1Label);
  ::CoUninitialize();
}

TEST_F(Win32Window, TheButtonRescuesThePetIntoTheMemoAndIsDisabledMeanwhile) {
  chooser_.chosen = dir_.File("Whiskers.pet");
  WriteFile(chooser_.chosen, ReadFile(Fixture("runaway.pet")));
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);

  EXPECT_EQ(chooser_.initialDir, front::AdoptedPetzFolder);
  EXPECT_FALSE(chooser_.buttonEnabledMeanwhile);
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1));
  EXPECT_TRUE(errors_.empty());
  std::wstring expected = Wide(ReadText(Fixture("runaway-rescued.txt")));
  for (std::size_t at = 0; (at = expected.find(L'\n', at)) != std::wstring::npos; at += 2) {
    expected.replace(at, 1, L"\r\n");
  }
  EXPECT_EQ(TextOf(form_->Memo1) + L"\r\n", expected);
  EXPECT_EQ(StatsOf(ReadFile(chooser_.chosen)), (StatValues{100, 100, 50, 3, 50, 0, 35, 0, 12}));
}

// A save that fails before the replace leaves the pet file as it was, and
// the report says so after the stats, before the box tells why.
TEST_F(Win32Window, AFailedSaveEndsTheReportSayingThePetWasNotChanged) {
  chooser_.chosen = dir_.File("Whiskers.pet");
  const Bytes before = ReadFile(Fixture("runaway.pet"));
  WriteFile(chooser_.chosen, before);
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    return step == pet::SaveStep::WriteBlock ? ENOSPC : 0;
  };
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  pet::InstalledSaveFaultHook = nullptr;

  ASSERT_EQ(errors_.size(), 1u);
  const std::wstring memo = TextOf(form_->Memo1);
  const std::wstring last = L"\r\nnot saved: this rescue did not change the pet file";
  ASSERT_GE(memo.size(), last.size());
  EXPECT_EQ(memo.substr(memo.size() - last.size()), last);
  EXPECT_NE(memo.find(L"new info"), std::wstring::npos);
  EXPECT_EQ(ReadFile(chooser_.chosen), before);
}

TEST_F(Win32Window, AFailureShowsTheErrorBoxOnceAndTheButtonWorksAgain) {
  chooser_.chosen = dir_.File("Missing.pet");
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].owner, form_->Handle);
  EXPECT_EQ(errors_[0].text,
            chooser_.chosen +
                ": cannot open the pet file: The system cannot find the file specified (error 2)");
  EXPECT_EQ(TextOf(form_->Memo1), L"");
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1));

  chooser_.chosen.clear();  // the user cancels the next time
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1));
}

// The real box of a failure, answered as soon as it is up: its icon, its
// owner and its caption.
struct AnsweredBox {
  HICON icon = nullptr;
  HWND owner = nullptr;
  std::wstring caption;
};

AnsweredBox* answering = nullptr;

BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
  if ((StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HICON*>(found) =
        reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
  }
  return TRUE;
}

BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
  if (ClassOf(window) != L"#32770" || !::IsWindowVisible(window) ||
      TextOf(window) != L"Brelwick's Tirnvale") {
    return TRUE;
  }
  answering->owner = ::GetWindow(window, GW_OWNER);
  answering->caption = TextOf(window);
  ::EnumChildWindows(window, FindIcon, reinterpret_cast<LPARAM>(&answering->icon));
  ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

void CALLBACK LookForBox(HWND, UINT, UINT_PTR, DWORD) {
  if (answering != nullptr && answering->owner == nullptr) {
    ::EnumThreadWindows(::GetCurrentThreadId(), AnswerBox, 0);
  }
}

// A rescue that could move only part of the neglect wrote the pet: its box
// has the warning icon. A rescue that moved none, and a pet that cannot be
// opened, have the error icon; each box comes with the same words.
struct BoxCase {
  const char* name;
  StatValues stats;  // no pet at all when neglect is 0
  const wchar_t* icon;
};

void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }

class FailureBox : public Win32Window, public testing::WithParamInterface<BoxCase> {};

TEST_P(FailureBox, WarnsOfAPartialRescueAndShowsFailuresAsErrors) {
  std::vector<Shown> recorded;
  std::vector<front::FailureKind> kinds;
  form_->SetFailureDisplay([&](HWND owner, const std::string& text, front::FailureKind kind) {
    recorded.push_back({owner, text});
    kinds.push_back(kind);
    front::win32::ShowFailureBox(owner, text, kind);
  });
  chooser_.chosen = dir_.File("Runaway.pet");
  if (GetParam().stats[pet::Neglect] != 0)
    WriteFile(chooser_.chosen, MakePet(5000, GetParam().stats));
  // The windows of earlier tests asked to quit when destroyed; a modal
  // loop would end at once on that.
  MSG quit;
  while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  AnsweredBox box;
  answering = &box;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, LookForBox);
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  ::KillTimer(nullptr, timer);
  answering = nullptr;

  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(box.owner, form_->Handle);
  EXPECT_EQ(box.caption, L"Brelwick's Tirnvale");
  EXPECT_EQ(box.icon, ::LoadIconW(nullptr, GetParam().icon));
  EXPECT_TRUE(recorded[0].text.starts_with(chooser_.chosen + ": ")) << recorded[0].text;
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1));
  // The window is active again, its button focused, for the keyboard and
  // for screen readers.
  EXPECT_EQ(::GetActiveWindow(), form_->Handle);
  EXPECT_EQ(::GetFocus(), form_->Button1);
}

INSTANTIATE_TEST_SUITE_P(
    Rescues, FailureBox,
    testing::Values(BoxCase{"PartlyMoved", {100, 100, 50, 1, 50, 2, 90, 255, 3}, IDI_WARNING},
                    BoxCase{"NoneMoved", {100, 100, 50, 1, 50, 2, 100, 255, 3}, IDI_ERROR},
                    BoxCase{"Missing", {}, IDI_ERROR}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
