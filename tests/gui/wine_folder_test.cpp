/*
 * Checks how the game's Windows folder is found inside a Wine prefix. The table cases build a
 * prefix in a temporary folder and pass its place in a WineSetting, so they leave the process
 * environment alone. Each expects either an existing folder or nothing. The last test goes through
 * the real environment and TOpenDialog instead, to see where the dialog starts when the folder is
 * not found.
 */
#include "front/wine_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "front/open_dialog.h"
#include "front/rescue_command.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

struct WineCase {
  const char* name;
  bool prefixFromEnvironment;           // WINEPREFIX set, else ~/.wine
  std::vector<std::string> folders;     // made under the prefix
  std::optional<std::string> link;      // dosdevices/c: -> this folder under the prefix
  std::optional<std::string> expected;  // under the prefix; nothing: not found
};

void PrintTo(const WineCase& wine, std::ostream* out) { *out << wine.name; }

class WineFolderCases : public testing::TestWithParam<WineCase> {};

TEST_P(WineFolderCases, ResolvesTheAdoptedPetzFolder) {
  const WineCase& wine = GetParam();
  TempDir home;
  // Without the variable the prefix is .wine under the home folder, and setting.Prefix below keeps
  // its default.
  const fs::path prefix =
      wine.prefixFromEnvironment ? home.Path() / "games-prefix" : home.Path() / ".wine";
  for (const std::string& folder : wine.folders) fs::create_directories(prefix / folder);
  if (wine.link) {
    fs::create_directories(prefix / "dosdevices");
    // DosDevicesLink also has a drive_c, but an empty one, so the expected folder can be reached
    // only through this link.
    fs::create_directory_symlink(prefix / *wine.link, prefix / "dosdevices" / "c:");
  }
  front::WineSetting setting;
  setting.Home = home.Path().string();
  if (wine.prefixFromEnvironment) setting.Prefix = prefix.string();

  const std::optional<fs::path> found = front::WineFolder(front::AdoptedPetzFolder, setting);

  if (wine.expected) {
    ASSERT_TRUE(found.has_value());
    // Compares the folders themselves, not the spelling of their paths.
    EXPECT_TRUE(fs::equivalent(*found, prefix / *wine.expected)) << *found;
  } else {
    // The streamed value is evaluated only when the check fails, so an empty result is not
    // dereferenced.
    EXPECT_FALSE(found.has_value()) << *found;
  }
}

// FolderMissing has every folder but the last, while NoPrefix does not even create the prefix.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, WineFolderCases,
    testing::Values(WineCase{"DriveC",
                             true,
                             {"drive_c/Petz/Petz5/Adopted Petz"},
                             {},
                             "drive_c/Petz/Petz5/Adopted Petz"},
                    WineCase{"OtherCase",
                             true,
                             {"drive_c/PETZ/petz5/adopted petz"},
                             {},
                             "drive_c/PETZ/petz5/adopted petz"},
                    WineCase{"HomeWine",
                             false,
                             {"drive_c/Petz/Petz5/Adopted Petz"},
                             {},
                             "drive_c/Petz/Petz5/Adopted Petz"},
                    // Wine follows the link, wherever it points.
                    WineCase{"DosDevicesLink",
                             true,
                             {"drive_c", "games/Petz/Petz5/Adopted Petz"},
                             "games",
                             "games/Petz/Petz5/Adopted Petz"},
                    WineCase{"FolderMissing", true, {"drive_c/Petz/Petz5"}, {}, {}},
                    WineCase{"NoPrefix", true, {}, {}, {}}),
    [](const testing::TestParamInfo<WineCase>& info) { return std::string(info.param.name); });

TEST(WineFolder, AFileOfThatNameIsNoFolder) {
  TempDir prefix;
  fs::create_directories(prefix.Path() / "drive_c/Petz/Petz5");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup.
  std::ofstream(prefix.Path() / "drive_c/Petz/Petz5/Adopted Petz") << "not a folder";
  front::WineSetting setting;
  setting.Prefix = prefix.Path().string();
  EXPECT_FALSE(front::WineFolder(front::AdoptedPetzFolder, setting).has_value());
}

TEST(WineFolder, TheDialogStartsAtHomeWithoutTheFolder) {
  TempDir home;
  const std::string oldHome = qEnvironmentVariable("HOME").toStdString();
  qputenv("HOME", home.Path().string().c_str());
  // With this unset the lookup has only the new HOME to go by, and that folder is empty.
  qunsetenv("WINEPREFIX");
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(front::AdoptedPetzFolder);
  const QString start = dialog.StartFolder();
  // HOME is put back before the check, since fs::equivalent can throw and later tests would then
  // run with the changed value.
  qputenv("HOME", oldHome.c_str());
  EXPECT_TRUE(fs::equivalent(start.toStdString(), home.Path())) << start.toStdString();
}

}  // namespace
