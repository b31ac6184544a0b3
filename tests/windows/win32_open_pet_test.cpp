// A pet file handed to the window on the Windows API instead of chosen in
// its dialog: named on Pellorin.exe's command line (as "Open with" and a
// double click in Explorer name it) or dropped on the window. It is rescued
// as the dialog's choice is. And the dialog itself, when the game's folder
// is not there, says where it looked.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "front/rescue_command.h"
#include "front/win32/application.h"
#include "front/win32/open_dialog.h"
#include "front/win32/tform1.h"
#include "tests/test_files.h"
#include "tests/windows/windows_support.h"
#include "text/wide_text.h"

namespace {

using namespace testing_support;
using front::win32::Form1;
using front::win32::TForm1;

// The files as Explorer hands them to the window it drops them on.
HDROP MakeDrop(const std::vector<std::string>& files) {
  std::wstring list;
  for (const std::string& file : files) {
    list += Wide(file);
    list += L'\0';
  }
  list += L'\0';
  const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

class ScriptedChooser : public front::FileChooser {
 public:
  void SetInitialDir(const std::string& /*folder*/) override {}
  bool Execute() override {
    ++asked;
    return !chosen.empty();
  }
  std::string FileName() const override { return chosen; }
  std::string chosen;
  int asked = 0;
};

// What the window shows and does of one rescue.
struct Outcome {
  std::wstring memo;
  std::vector<std::string> errors;
  std::optional<Bytes> pet;  // nothing: no file there
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "memo: " << text::ToUtf8(outcome.memo) << "\nerrors:";
  for (const std::string& error : outcome.errors) *out << "\n" << error;
  *out << "\npet: " << (outcome.pet ? std::to_string(outcome.pet->size()) + " bytes" : "none");
}

enum class Handover { Given, Dropped };

class Win32WindowWithoutItsDialog : public testing::Test {
 protected:
  Win32WindowWithoutItsDialog() : application_(::GetModuleHandleW(nullptr)) {
    form_ = std::make_unique<TForm1>(::GetModuleHandleW(nullptr), application_.Handle());
    if (application_.Handle() == nullptr || form_->Handle == nullptr) {
      ADD_FAILURE() << "the windows could not be created (no display?)";
    }
    Form1 = form_.get();
    application_.SetMainWindow(form_->Handle);
    form_->Show(SW_SHOWNORMAL);
    form_->SetFileChooser(chooser_);
    form_->SetErrorDisplay([this](HWND, const std::string& text) { errors_.push_back(text); });
  }
  ~Win32WindowWithoutItsDialog() override { Form1 = nullptr; }

  Outcome Seen(const std::string& path) {
    Outcome outcome{TextOf(form_->Memo1), errors_, std::nullopt};
    if (::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
      outcome.pet = ReadFile(path);
    }
    errors_.clear();
    return outcome;
  }

  void HandOver(Handover how, const std::string& path) {
    if (how == Handover::Given) {
      form_->OpenPet(path);
    } else {
      ::SendMessageW(form_->Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path})), 0);
    }
  }

  front::win32::Application application_;
  std::unique_ptr<TForm1> form_;
  ScriptedChooser chooser_;
  std::vector<std::string> errors_;
  TempDir dir_;
};

struct PetCase {
  const char* name;
  std::optional<Bytes> (*content)();  // nothing: no such file
};

std::optional<Bytes> WithNeglect() { return ReadFile(Fixture("runaway.pet")); }
std::optional<Bytes> WithoutNeglect() { return ReadFile(Fixture("content.pet")); }
std::optional<Bytes> TooShortForTheStats() { return MakePet(100, Runaway); }
std::optional<Bytes> Missing() { return std::nullopt; }

class HandedOverPet : public Win32WindowWithoutItsDialog,
                      public testing::WithParamInterface<std::tuple<PetCase, Handover>> {};

// The same pet, once chosen in the dialog and once handed over, from the
// same start: the same report, the same failure and the same file after it.
TEST_P(HandedOverPet, IsRescuedAsTheDialogsChoiceIs) {
  const auto& [pet, how] = GetParam();
  const std::string path = dir_.File("Whiskers.pet");
  const std::optional<Bytes> before = pet.content();
  const std::wstring welcome = TextOf(form_->Memo1);
  if (before) WriteFile(path, *before);

  chooser_.chosen = path;
  ::SendMessageW(form_->Button1, BM_CLICK, 0, 0);
  ASSERT_EQ(chooser_.asked, 1);
  const Outcome chosen = Seen(path);

  if (before) WriteFile(path, *before);
  ::SetWindowTextW(form_->Memo1, welcome.c_str());
  HandOver(how, path);
  const Outcome handedOver = Seen(path);

  EXPECT_EQ(chooser_.asked, 1) << "the dialog ran for a pet handed over";
  EXPECT_EQ(handedOver, chosen);
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1));
  EXPECT_NE(TextOf(form_->Memo1), welcome) << "the report was not cleared";
}

std::string HandedOverName(const testing::TestParamInfo<std::tuple<PetCase, Handover>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Handover::Given ? "_Given" : "_Dropped");
}

INSTANTIATE_TEST_SUITE_P(Pets, HandedOverPet,
                         testing::Combine(testing::Values(PetCase{"WithNeglect", WithNeglect},
                                                          PetCase{"WithoutNeglect", WithoutNeglect},
                                                          PetCase{"TooShortForTheStats",
                                                                  TooShortForTheStats},
                                                          PetCase{"Missing", Missing}),
                                          testing::Values(Handover::Given, Handover::Dropped)),
                         HandedOverName);

TEST_F(Win32WindowWithoutItsDialog, TakesDropsAndRescuesTheDroppedPet) {
  EXPECT_NE(::GetWindowLongPtrW(form_->Handle, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  const std::string path = dir_.File("Whiskers.pet");
  WriteFile(path, ReadFile(Fixture("runaway.pet")));
  HandOver(Handover::Dropped, path);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway-rescued.pet")));
}

TEST_F(Win32WindowWithoutItsDialog, IgnoresADropOfTwoFiles) {
  const std::string first = dir_.File("One.pet");
  const std::string second = dir_.File("Two.pet");
  WriteFile(first, ReadFile(Fixture("runaway.pet")));
  WriteFile(second, ReadFile(Fixture("runaway.pet")));
  const std::wstring welcome = TextOf(form_->Memo1);

  ::SendMessageW(form_->Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, second})),
                 0);

  EXPECT_EQ(TextOf(form_->Memo1), welcome);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(chooser_.asked, 0);
  EXPECT_EQ(ReadFile(first), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(ReadFile(second), ReadFile(Fixture("runaway.pet")));
}

// Pellorin.exe itself, named a pet file by its name in the folder it starts
// in, as Explorer starts it: it opens its window and rescues that pet.
TEST(PellorinExeGivenAPetFile, RescuesItInItsWindow) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, ReadFile(Fixture("runaway.pet")));
  std::wstring commandLine = L"\"" + Wide(PELLORIN_EXE) + L"\" \"Whiskers.pet\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               Wide(dir.Path().string()).c_str(), &startup, &process))
      << ::GetLastError();
  const Bytes rescued = ReadFile(Fixture("runaway-rescued.pet"));
  bool done = false;
  // The window stays open after the rescue, as after a click.
  for (int tries = 0; tries < 600 && !done; ++tries) {
    done = ReadFile(path) == rescued;
    if (!done) ::Sleep(100);
  }
  const bool running = ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  ::TerminateProcess(process.hProcess, 0);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_TRUE(done) << "the pet was not rescued";
  EXPECT_TRUE(running) << "Pellorin.exe ended";
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// Runs opens(), which shows a common dialog on this thread, and gives the
// dialog's title, cancelling it as soon as it is up; empty when none came.
struct DialogWatch {
  DWORD Thread;
  std::wstring Title;
};

DWORD WINAPI CancelTheDialog(void* parameter) {
  auto* watch = static_cast<DialogWatch*>(parameter);
  for (int tries = 0; tries < 300; ++tries) {
    HWND found = nullptr;
    ::EnumThreadWindows(
        watch->Thread,
        [](HWND window, LPARAM result) -> BOOL {
          wchar_t name[16] = {};
          ::GetClassNameW(window, name, 16);
          if (std::wcscmp(name, L"#32770") != 0 || !::IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) {
      watch->Title = TextOf(found);
      ::PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    ::Sleep(100);
  }
  return 1;
}

std::wstring TitleOfTheDialog(front::win32::OpenDialog& dialog) {
  // The main windows of the tests before left their quit messages in this
  // thread's queue, which would end the dialog's loop at once.
  MSG left{};
  while (::PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
  DialogWatch watch{::GetCurrentThreadId(), {}};
  const HANDLE watcher = ::CreateThread(nullptr, 0, CancelTheDialog, &watch, 0, nullptr);
  EXPECT_FALSE(dialog.Execute());
  ::WaitForSingleObject(watcher, INFINITE);
  ::CloseHandle(watcher);
  return watch.Title;
}

TEST(OpenDialogTitle, IsOpenWhereTheGamesFolderIsThere) {
  TempDir dir;
  front::win32::OpenDialog dialog;
  dialog.SetInitialDir(dir.Path().string());
  EXPECT_EQ(TitleOfTheDialog(dialog), L"Open");
}

TEST(OpenDialogTitle, NamesTheGamesFolderWhereItIsNotThere) {
  TempDir dir;
  const std::string missing = (dir.Path() / "Petz" / "Petz5" / "Adopted Petz").string();
  front::win32::OpenDialog dialog;
  dialog.SetInitialDir(missing);
  EXPECT_EQ(TitleOfTheDialog(dialog),
            L"Open (the game's folder " + Wide(missing) + L" was not found)");
}

}  // namespace
