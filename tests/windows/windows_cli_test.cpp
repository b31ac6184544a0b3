// pellorin-cli's Windows ways: wildcards it expands itself, as Windows
// shells leave them to the program; /? for the help; device names refused
// as such; the report on standard output as UTF-8 and a closed pipe told.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

#include "cli/cli.h"
#include "cli/pet_patterns.h"
#include "cli/standard_streams.h"
#include "tests/cli/cli_run.h"
#include "tests/test_files.h"
#include "tests/windows/windows_support.h"

namespace {

using namespace testing_support;

class PetPatterns : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Rex.pet", "rex2.PET", "Rex.pets", "Notes.txt", "Hidden.pet"}) {
      WriteFile(dir_.File(name), ReadFile(Fixture("runaway.pet")));
    }
    ::SetFileAttributesW(Wide(dir_.File("Hidden.pet")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::CreateDirectoryW(Wide(dir_.File("Folder.pet")).c_str(), nullptr);
  }
  std::string In(const std::string& name) const { return dir_.Path().string() + "\\" + name; }
  TempDir dir_;
};

struct PatternCase {
  const char* pattern;
  std::vector<std::string> names;
};

TEST_F(PetPatterns, NameTheVisibleFilesWhoseLongNamesMatch) {
  const PatternCase cases[] = {
      // Not Rex.pets, whose short name REX~1.PET the system would match.
      {"*.pet", {"Rex.pet", "rex2.PET"}},
      {"*.PET", {"Rex.pet", "rex2.PET"}},
      {"R?x.pet", {"Rex.pet"}},
      {"r*", {"Rex.pet", "Rex.pets", "rex2.PET"}},
      {"*", {"Notes.txt", "Rex.pet", "Rex.pets", "rex2.PET"}},
      {"*.nothing", {}},
  };
  for (const PatternCase& test : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : test.names) expected.push_back(In(name));
    EXPECT_EQ(cli::PetFilesNamedBy(In(test.pattern)), expected) << test.pattern;
  }
  // Without wildcards the argument is the file, there or not.
  EXPECT_EQ(cli::PetFilesNamedBy(In("Missing.pet")), std::vector<std::string>{In("Missing.pet")});
}

TEST_F(PetPatterns, ShowReportsEachMatchUnderItsPath) {
  const CliRun run = RunCli({"show", In("*.pet")});
  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  const std::string report = ReadText(Fixture("runaway-rescued.txt"));
  const std::string shown =
      report.substr(report.find("--------"), report.find("new info") - report.find("--------"));
  EXPECT_EQ(run.out, In("Rex.pet") + ":\n" + shown + In("rex2.PET") + ":\n" + shown);
  EXPECT_EQ(run.err, "");
}

TEST_F(PetPatterns, APatternMatchingNothingIsAFailureNamingIt) {
  const CliRun run = RunCli({"rescue", In("*.nothing"), In("Rex.pet")});
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.err, "pellorin-cli: " + In("*.nothing") + ": no file matches this pattern\n");
  // The pet that was named is still rescued, under no header: it is the only one.
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
}

TEST(WindowsCliHelp, SlashQuestionMarkPrintsTheWindowsHelp) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, std::vector<std::string>{"rescue", "/?"}}) {
    const CliRun help = RunCli(args);
    EXPECT_EQ(help.status, cli::ExitAllHandled);
    EXPECT_EQ(help.out.rfind("Usage: pellorin-cli rescue", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(R"(C:\Petz\Petz5\Adopted)"), std::string::npos);
    EXPECT_NE(help.out.find("wildcards * and ?"), std::string::npos);
    EXPECT_EQ(help.out.find("WINEPREFIX"), std::string::npos) << "Wine is Linux's business";
  }
}

// Names Windows takes for devices in any folder, with any extension and in
// any letter case, are refused before they are opened; names that only look
// like them are files like any other (here missing ones).
struct DeviceCase {
  const char* name;
  bool isDevice;
};

TEST(WindowsDeviceNames, AreRefusedAsDevicesNotPetFiles) {
  TempDir dir;
  const DeviceCase cases[] = {
      {"CON.pet", true},      {"aux.pet", true},    {"nul.pet", true},        {"Nul", true},
      {"COM1.pet", true},     {"lpt9.PET", true},   {"con .pet", true},       {"PRN.a.pet", true},
      {"CONSOLE.pet", false}, {"COM10.pet", false}, {"Auxiliary.pet", false},
  };
  for (const DeviceCase& test : cases) {
    for (const std::string& path :
         {std::string(test.name), dir.Path().string() + "\\" + test.name}) {
      const CliRun run = RunCli({"rescue", path});
      EXPECT_EQ(run.status, cli::ExitSomeFailed) << path;
      EXPECT_EQ(run.out, "") << path;
      EXPECT_EQ(run.err, "pellorin-cli: " + path + ": " +
                             (test.isDevice ? DeviceRefusal()
                                            : "cannot open the pet file: The system cannot find "
                                              "the file specified (error 2)") +
                             "\n");
    }
  }
}

// Standard output swapped for the write end of a pipe (or a file) for one
// test.
class StandardOutputOn {
 public:
  explicit StandardOutputOn(HANDLE handle) : before_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputOn() { ::SetStdHandle(STD_OUTPUT_HANDLE, before_); }

 private:
  HANDLE before_;
};

TEST(WindowsStandardOutput, WritesUtf8ToAFileAsItIs) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string text = "C:\\\u041f\u0451\u0441.pet: \u30da\u30c3\u30c8\n";
  {
    StandardOutputOn redirected(file);
    const auto buffer = cli::OpenStandardStream(cli::StandardStream::Output);
    std::ostream out(buffer.get());
    out << text;
    EXPECT_TRUE(out.flush());
  }
  ::CloseHandle(file);
  EXPECT_EQ(ReadText(path), text);
}

// A console of the test's own, whose screen is read back: the report
// reaches it as the characters it holds, whatever the console's code page.
TEST(WindowsStandardOutput, WritesWideTextToAConsole) {
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole());
  ::SetConsoleOutputCP(437);
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) {
    ::FreeConsole();
    // Wine makes a console's screen only where it has a display; the
    // Windows run of the suite has one.
    GTEST_SKIP() << "no console screen buffer here (Wine without a display)";
  }
  const std::wstring expected = L"C:\\\u041f\u0451\u0441.pet: \u00fcber";
  {
    StandardOutputOn redirected(console);
    const auto buffer = cli::OpenStandardStream(cli::StandardStream::Output);
    std::ostream out(buffer.get());
    // In two pieces that split the first Cyrillic letter's two bytes.
    const std::string text = "C:\\\u041f\u0451\u0441.pet: \u00fcber";
    out << text.substr(0, 4);
    EXPECT_TRUE(out.flush());
    out << text.substr(4);
    EXPECT_TRUE(out.flush());
  }
  std::wstring screen(expected.size(), L' ');
  DWORD read = 0;
  EXPECT_TRUE(::ReadConsoleOutputCharacterW(console, screen.data(),
                                            static_cast<DWORD>(screen.size()), {0, 0}, &read));
  EXPECT_EQ(screen, expected);
  ::CloseHandle(console);
  ::FreeConsole();
}

TEST(WindowsStandardOutput, AClosedPipeFailsTheFlushWithBrokenPipe) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  ::CloseHandle(readEnd);
  {
    StandardOutputOn redirected(writeEnd);
    const auto buffer = cli::OpenStandardStream(cli::StandardStream::Output);
    std::ostream out(buffer.get());
    out << "old info\n";
    errno = 0;
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(errno, EPIPE);
  }
  ::CloseHandle(writeEnd);
}

}  // namespace
