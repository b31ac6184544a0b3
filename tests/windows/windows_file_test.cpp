// The pet file services on Windows, through the same core and command as
// on Linux: wide paths, the read-only attribute, programs that hold the
// file, the replace and what it keeps, the change check and the messages.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "pet/system/fault_seam.h"
#include "tests/cli/cli_run.h"
#include "tests/test_files.h"
#include "tests/windows/windows_support.h"
#include "text/wide_text.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

CliRun Rescue(const std::string& path) { return RunCli({"rescue", path}); }

class WindowsFiles : public testing::Test {
 protected:
  std::string Pet(const std::string& name) {
    const std::string path = dir_.File(name);
    WriteFile(path, ReadFile(Fixture("runaway.pet")));
    return path;
  }
  void TearDown() override { pet::InstalledSaveFaultHook = nullptr; }
  TempDir dir_;
};

TEST_F(WindowsFiles, RescuesAPetWhoseNameIsOutsideTheAnsiCodePage) {
  const std::wstring name = L"\u00DCn\u00EF \u30DA\u30C3\u30C8.pet";
  const fs::path file = dir_.Path() / name;
  fs::copy_file(Fixture("runaway.pet"), file);
  // The command takes UTF-8, as pellorin-cli.exe passes its arguments on.
  const CliRun run = Rescue(text::ToUtf8(file.wstring()));
  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(StatsOf(Bytes(std::istreambuf_iterator<char>(in), {})), RunawayRescued);
  std::vector<std::wstring> entries;
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    entries.push_back(entry.path().filename().wstring());
  }
  EXPECT_EQ(entries, std::vector<std::wstring>{name});
}

TEST_F(WindowsFiles, RefusesAReadOnlyPetAtTheLoadAsLinuxDoes) {
  const std::string path = Pet("Whiskers.pet");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  const CliRun run = Rescue(path);
  ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  // In Windows' words: the Read-only box of the file's Properties.
  EXPECT_EQ(run.err, "pellorin-cli: " + path +
                         ": the pet file is marked read-only; clear Read-only in the file's "
                         "Properties (right-click it in Explorer) and try again\n");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(WindowsFiles, WaitsForAProgramThatHoldsThePetForAMoment) {
  const std::string path = Pet("Whiskers.pet");
  HeldFile held(path, 0);
  held.ReleaseAfter(300);
  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::SavePet(path);
  EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// A sharing violation does not tell whether the other program writes the
// pet: only that it has the pet open and keeps the rescue from writing it.
std::string HeldOpen(const std::string& path) {
  return "pellorin-cli: " + path +
         ": another program has the pet file open (is the game still running?), so it was not "
         "rescued; close the game, or the program that has the pet open, then rescue the pet "
         "again\n";
}

struct Holder {
  const char* name;
  DWORD access;
  DWORD share;
};

void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.name; }

class HeldByAnotherProgram : public testing::TestWithParam<Holder> {
 protected:
  TempDir dir_;
};

TEST_P(HeldByAnotherProgram, IsRefusedWithoutGuessingHowItIsHeld) {
  const std::string path = dir_.File("Whiskers.pet");
  WriteFile(path, ReadFile(Fixture("runaway.pet")));
  CliRun run;
  {
    HeldFile other(path, GetParam().share, GetParam().access);
    run = Rescue(path);
  }
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, HeldOpen(path));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldByAnotherProgram,
    testing::Values(
        // The game, saving, lets others read the pet meanwhile.
        Holder{"AWriterSharingReading", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
        // A program that only reads the pet, and lets others only read it.
        Holder{"AReaderSharingReading", GENERIC_READ, FILE_SHARE_READ},
        Holder{"AReaderSharingNothing", GENERIC_READ, 0}),
    [](const testing::TestParamInfo<Holder>& info) { return std::string(info.param.name); });

// The game has the pet open, sharing it with everyone, and has written half
// of its save when the rescue starts: refused before any stat is shown, and
// the rest of the game's save lands in the pet file it began.
TEST_F(WindowsFiles, APetOpenForWritingIsRefusedBeforeAnythingIsShown) {
  const std::string path = Pet("Whiskers.pet");
  const Bytes save = MakePet(5500, GameSaved);
  CliRun run;
  {
    HeldFile game(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(game.WriteAt(save.data(), 2750, 0));
    run = Rescue(path);
    ASSERT_TRUE(game.WriteAt(save.data() + 2750, 2750, 2750));
  }
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, HeldOpen(path));
  EXPECT_EQ(ReadFile(path), save);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// Whether a program could open the pet for writing now, as the game would.
DWORD OpenForWriting(const std::string& path) {
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(file);
  return ERROR_SUCCESS;
}

std::string WatchedPet;
std::vector<DWORD> OpensSeen;

// From the load to the change check, no other program may open the pet for
// writing: it cannot splice its save into the rescue's or write the file
// the rescue replaces. Windows renames over no open file, so the rescue
// lets go of the pet just before its rename.
TEST_F(WindowsFiles, KeepsOtherWritersOutFromTheLoadToTheChangeCheck) {
  const std::string path = Pet("Whiskers.pet");
  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  EXPECT_EQ(OpenForWriting(path), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  WatchedPet = path;
  OpensSeen.clear();
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    if (step == pet::SaveStep::WriteBlock || step == pet::SaveStep::SyncToDisk ||
        step == pet::SaveStep::CheckUnchanged) {
      OpensSeen.push_back(OpenForWriting(WatchedPet));
    }
    return 0;
  };
  pet::SavePet(path);
  pet::InstalledSaveFaultHook = nullptr;
  // Two blocks, then the flush and the check.
  EXPECT_EQ(OpensSeen, std::vector<DWORD>(4, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenForWriting(path), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

TEST_F(WindowsFiles, TheReplacedPetKeepsItsAttributesAndTheTemporaryItsHiding) {
  const std::string plain = Pet("Plain.pet");
  const std::string hidden = Pet("Hidden.pet");
  ASSERT_TRUE(::SetFileAttributesW(Wide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
  for (const std::string& path : {plain, hidden}) {
    pet::LoadPet(path);
    ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
    pet::SavePet(path);
    EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued) << path;
  }
  EXPECT_EQ(AttributesOf(plain) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_NE(AttributesOf(hidden) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Hidden.pet", "Plain.pet"}));
}

// The pet's access list in the text form Windows writes it in; empty when
// it cannot be read.
std::wstring AccessListOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  LPWSTR text = nullptr;
  std::wstring result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return result;
}

// The SID of the user running the tests, as text.
std::wstring CurrentUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  char buffer[256];
  DWORD size = 0;
  std::wstring result;
  LPWSTR text = nullptr;
  if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
    result = text;
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return result;
}

TEST_F(WindowsFiles, TheReplacedPetKeepsItsOwnAccessList) {
  const std::string path = Pet("Whiskers.pet");
  // Its own list, not its folder's: everyone may write it, which a new
  // file here would not allow.
  const std::wstring user = CurrentUser();
  ASSERT_FALSE(user.empty());
  const std::wstring wanted = L"D:P(A;;FA;;;SY)(A;;FA;;;" + user + L")(A;;FA;;;WD)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      wanted.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
  const DWORD set =
      ::SetNamedSecurityInfoW(Wide(path).data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
  ::LocalFree(descriptor);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  const std::wstring before = AccessListOf(path);
  ASSERT_FALSE(before.empty());
  // Wine keeps a list only as far as the Unix mode bits can show it.
  const std::wstring fresh = AccessListOf(Pet("Fresh.pet"));
  if (fresh == before) {
    GTEST_SKIP() << "a new file here gets the pet's access list anyway: " << text::ToUtf8(before);
  }
  fs::remove(dir_.Path() / "Fresh.pet");

  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::SavePet(path);

  EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued);
  EXPECT_EQ(AccessListOf(path), before);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

TEST_F(WindowsFiles, RefusesToReplaceAPetThatIsAnotherFileSinceTheLoad) {
  const std::string path = Pet("Whiskers.pet");
  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  // Same name, bytes, size and last-write time, but another file: what a
  // game leaves that moves the old pet aside (the rescue's hold lets it)
  // and puts its save in its place.
  FILETIME written{};
  {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ::GetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
  }
  const std::string other = dir_.File("other.tmp");
  WriteFile(other, ReadFile(Fixture("runaway.pet")));
  ASSERT_TRUE(::MoveFileExW(Wide(path).c_str(), Wide(dir_.File("old.bak")).c_str(), 0));
  ASSERT_TRUE(::MoveFileExW(Wide(other).c_str(), Wide(path).c_str(), 0));
  {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
  }
  try {
    pet::SavePet(path);
    ADD_FAILURE() << "the save replaced a file it did not load";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find("changed on disk since it was opened"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"Whiskers.pet", "old.bak"}));
}

TEST_F(WindowsFiles, NamesAFolderInTheTemporarysPlaceAndLeavesIt) {
  const std::string path = Pet("Whiskers.pet");
  const std::string temporary = dir_.File(".Whiskers.pet~pellorin-save");
  fs::create_directory(temporary);
  const CliRun run = Rescue(path);
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_NE(run.err.find(path + ": cannot be saved, because " + temporary + " is in the way"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_directory(temporary));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(WindowsFiles, ARescueWithNothingToWriteClearsAnAbandonedTemporary) {
  const std::string path = Pet("Whiskers.pet");
  ASSERT_EQ(Rescue(path).status, cli::ExitAllHandled);
  const Bytes rescued = ReadFile(path);
  WriteFile(dir_.File(".Whiskers.pet~pellorin-save"), Bytes(100, 1));
  const CliRun run = Rescue(path);
  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_EQ(ReadFile(path), rescued);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

TEST_F(WindowsFiles, AFailedWriteRemovesTheTemporaryAndLeavesThePet) {
  const std::string path = Pet("Whiskers.pet");
  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    return step == pet::SaveStep::WriteBlock ? ENOSPC : 0;
  };
  EXPECT_THROW(pet::SavePet(path), std::system_error);
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

struct ErrorTextCase {
  std::error_code code;
  const char* text;
};

void PrintTo(const ErrorTextCase& known, std::ostream* out) { *out << known.code; }

class WindowsErrorTexts : public testing::TestWithParam<ErrorTextCase> {};

// Windows' own words on every Windows, whatever its language, and under
// Wine, whose words differ.
TEST_P(WindowsErrorTexts, AreWindowsOwnEnglishWordsWithoutTrailingPunctuation) {
  EXPECT_EQ(pet::ErrorText(GetParam().code), GetParam().text);
}

std::error_code Windows(DWORD code) { return {static_cast<int>(code), std::system_category()}; }

INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorTexts,
    testing::Values(
        // A missing file, as the file services report it to the core.
        ErrorTextCase{std::make_error_code(std::errc::no_such_file_or_directory),
                      "The system cannot find the file specified"},
        ErrorTextCase{Windows(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified"},
        ErrorTextCase{Windows(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified"},
        ErrorTextCase{Windows(ERROR_ACCESS_DENIED), "Access is denied"},
        ErrorTextCase{Windows(ERROR_DISK_FULL), "There is not enough space on the disk"},
        ErrorTextCase{Windows(ERROR_INVALID_NAME),
                      "The filename, directory name, or volume label syntax is incorrect"},
        ErrorTextCase{
            Windows(ERROR_SHARING_VIOLATION),
            "The process cannot access the file because it is being used by another process"},
        ErrorTextCase{Windows(ERROR_LOCK_VIOLATION),
                      "The process cannot access the file because another process has locked a "
                      "portion of the file"}));

// A Command Prompt keeps the closing quote of "C:\...\Adopted Petz\" in the
// argument: the message says why that name cannot be.
TEST(WindowsErrorText, ExplainsTheQuoteABackslashKeptInAPath) {
  TempDir dir;
  const std::string path = dir.Path().string() + "\\\"";
  const CliRun run = Rescue(path);
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.err, "pellorin-cli: " + path +
                         ": cannot open the pet file: The filename, directory name, or volume "
                         "label syntax is incorrect (error 123); a backslash just before a "
                         "closing quote keeps the quote in the name (\"C:\\Petz\\\" arrives as "
                         "C:\\Petz\"): leave out that backslash\n");
  // Without a quote, no such advice.
  EXPECT_EQ(Rescue(dir.File("Missing.pet")).err.find("backslash"), std::string::npos);
}

TEST(WindowsErrorText, TakesTheSystemsTextForOtherCodesWithoutItsPeriodAndLineBreak) {
  const std::string text =
      pet::ErrorText(std::error_code(ERROR_INVALID_DRIVE, std::system_category()));
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text, "Unknown Windows error");
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

TEST(WindowsErrorText, KeepsTheTextOfAnErrnoValue) {
  EXPECT_EQ(pet::ErrorText(std::make_error_code(std::errc::no_space_on_device)),
            "No space left on device");
}

}  // namespace
