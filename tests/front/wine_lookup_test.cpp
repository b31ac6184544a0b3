/*
 * Builds folder trees under a temporary home and checks where the game's adopted-pets folder is
 * found among Wine prefixes, and what is said when there is none. Each found or not-found check is
 * made twice: once by calling the lookup with setting_, once by running the command line's folder
 * command, which is handed no setting. So HOME, WINEPREFIX and setting_ have to change together.
 * The age given to each folder decides which of several candidates should win. The last group
 * needs no home: it hands typed Windows paths and a prefix straight to WinePath.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "front/game_folder/wine_folder.h"
#include "front/rescue_command.h"
#include "tests/cli/cli_run.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;

// Relative on purpose: path's operator/ drops its left side when the right side is absolute, so a
// leading slash would lead out of the made-up home.
constexpr char Adopted[] = "drive_c/Petz/Petz5/Adopted Petz";

// A made-up home folder and the environment pointing at it for the test.
class MadeUpHome : public testing::Test {
 protected:
  // The environment belongs to the whole process, so the old values are copied before they are
  // overwritten. A variable that was not set leaves its optional empty, which TearDown reads as
  // "unset it again".
  void SetUp() override {
    if (const char* wine = std::getenv("WINEPREFIX")) oldPrefix_ = wine;
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
    ::unsetenv("WINEPREFIX");
    ::setenv("HOME", home_.Path().c_str(), 1);
    setting_.Home = home_.Path().string();
  }
  // googletest calls this even when the test failed or SetUp skipped it, so later tests get their
  // environment back. home_ is a member and is destroyed only after this has run.
  void TearDown() override {
    RestoreVariable("WINEPREFIX", oldPrefix_);
    RestoreVariable("HOME", oldHome_);
  }
  static void RestoreVariable(const char* name, const std::optional<std::string>& value) {
    // Set to an empty string and not set at all are different states. Only the empty optional
    // means not set.
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // Changes both views of the setting at once. The prefix is not created, so a test can name one
  // that is not there.
  void SetWinePrefix(const fs::path& prefix) {
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    setting_.Prefix = prefix.string();
  }

  // Makes folder (under the home folder) and marks it, and each file in it,
  // as last changed age ago.
  fs::path Folder(const fs::path& folder, std::chrono::minutes age = 60min,
                  const std::vector<std::string>& files = {}) {
    // An absolute folder replaces the home path here instead of being appended, so callers may
    // also pass a full path that already lies under home_.
    const fs::path path = home_.Path() / folder;
    fs::create_directories(path);
    // Taken once, so that the folder and its files get the very same time.
    const auto changed = fs::file_time_type::clock::now() - age;
    for (const std::string& file : files) {
      std::ofstream(path / file) << "pet";
      fs::last_write_time(path / file, changed);
    }
    // Comes after the files, because creating a file in a folder sets that folder's time to now.
    // Only the innermost folder gets the age; the parents keep the time they were made.
    fs::last_write_time(path, changed);
    return path;
  }

  // What `pellorin-cli folder` prints and its exit status.
  static std::pair<std::string, int> CliFolder() {
    const testing_support::CliRun run = testing_support::RunCli({"folder"});
    // Standard error says where it looked when it found nothing, else nothing.
    if (run.status == cli::ExitAllHandled) {
      EXPECT_EQ(run.err, "");
    } else {
      // rfind with position 0 can match only at the very start, so a result of 0 means "starts
      // with". The places listed after it are left open.
      EXPECT_EQ(run.err.rfind(
                    R"(pellorin-cli: no game folder "C:\Petz\Petz5\Adopted Petz" found in )", 0),
                0u)
          << run.err;
    }
    return {run.out, run.status};
  }

  std::optional<front::game_folder::FoundWineFolder> Find() const {
    return front::game_folder::FindWineFolder(front::AdoptedPetzFolder, setting_);
  }

  // Checks that the lookup and `pellorin-cli folder` both give folder.
  void ExpectFound(const fs::path& prefix, const fs::path& folder) {
    const std::optional<front::game_folder::FoundWineFolder> found = Find();
    // Leaves this helper when nothing was found, so the lines below never read an empty optional.
    // It does not end the calling test.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Folder, folder);
    EXPECT_EQ(found->Prefix, prefix);
    // The whole output is compared: the folder, one newline and nothing else. The prefix is
    // checked only through the lookup above.
    EXPECT_EQ(CliFolder(), std::make_pair(folder.string() + "\n", cli::ExitAllHandled));
  }

  void ExpectNothingFound() {
    const std::optional<front::game_folder::FoundWineFolder> found = Find();
    // googletest evaluates the streamed part only when the check fails, which is just when found
    // holds a folder to print.
    EXPECT_FALSE(found.has_value()) << found->Folder;
    EXPECT_EQ(CliFolder(), std::make_pair(std::string(), cli::ExitSomeFailed));
  }

  TempDir home_;
  front::game_folder::WineSetting setting_;

 private:
  std::optional<std::string> oldPrefix_;
  std::optional<std::string> oldHome_;
};

struct PrefixCase {
  const char* name;
  const char* prefix;   // under the home folder
  const char* adopted;  // under the prefix, in the letter case the game made
  bool lookedAt;
};

void PrintTo(const PrefixCase& prefix, std::ostream* out) { *out << prefix.name; }

// MadeUpHome already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class EachKindOfPrefix : public MadeUpHome, public testing::WithParamInterface<PrefixCase> {};

TEST_P(EachKindOfPrefix, IsLookedIn) {
  const PrefixCase& kind = GetParam();
  const fs::path adopted = Folder(fs::path(kind.prefix) / kind.adopted);
  // The folder is made in either case, so finding nothing shows that the place is not searched,
  // not that it is empty. A found folder must come back in its letter case on disk:
  // "drive_c/PETZ/petz5/adopted PETZ" stays as it is, though the lookup asks for
  // "Petz\Petz5\Adopted Petz".
  if (kind.lookedAt) {
    ExpectFound(home_.Path() / kind.prefix, adopted);
  } else {
    ExpectNothingFound();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EachKindOfPrefix,
    testing::Values(
        PrefixCase{"HomeWine", ".wine", Adopted, true},
        PrefixCase{"AnyLetterCase", ".wine", "drive_c/PETZ/petz5/adopted PETZ", true},
        PrefixCase{"Winetricks", ".local/share/wineprefixes/petz5", Adopted, true},
        PrefixCase{"PlayOnLinux", ".PlayOnLinux/wineprefix/Petz 5", Adopted, true},
        PrefixCase{"Lutris", "Games/petz-5", Adopted, true},
        PrefixCase{"Bottles", ".local/share/bottles/bottles/Petz", Adopted, true},
        PrefixCase{"BottlesFlatpak", ".var/app/com.usebottles.bottles/data/bottles/bottles/Petz",
                   Adopted, true},
        PrefixCase{"SteamProton", ".steam/steam/steamapps/compatdata/3141/pfx", Adopted, true},
        PrefixCase{"SteamProtonInLocalShare", ".local/share/Steam/steamapps/compatdata/3141/pfx",
                   Adopted, true},
        PrefixCase{
            "SteamFlatpak",
            ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/3141/pfx",
            Adopted, true},
        PrefixCase{"HeroicSharedPrefix", "Games/Heroic/Prefixes/default", Adopted, true},
        PrefixCase{"HeroicGamePrefix", "Games/Heroic/Prefixes/default/Petz 5", Adopted, true},
        PrefixCase{"HeroicProtonPrefix", "Games/Heroic/Prefixes/default/Petz 5/pfx", Adopted, true},
        PrefixCase{"HeroicOlderGamePrefix", "Games/Heroic/Prefixes/Petz 5", Adopted, true},
        // Only the known places, one level deep: no wider search.
        PrefixCase{"SteamFlatpakGameFolderNotItsPfx",
                   ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/3141",
                   Adopted, false},
        PrefixCase{"HeroicDeeperThanAGame", "Games/Heroic/Prefixes/default/old/Petz 5", Adopted,
                   false},
        PrefixCase{"TwoLevelsDeep", "Games/classics/petz-5", Adopted, false},
        PrefixCase{"SteamGameFolderNotItsPfx", ".steam/steam/steamapps/compatdata/3141", Adopted,
                   false},
        PrefixCase{"ElsewhereInHome", "Documents/petz", Adopted, false},
        PrefixCase{"NotTheAdoptedFolder", ".wine", "drive_c/Petz/Petz5/Pets", false}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

TEST_F(MadeUpHome, NothingAtAll) { ExpectNothingFound(); }

TEST_F(MadeUpHome, FolderTakesNoArgumentsButHelp) {
  // With a game folder in place the command would succeed, so the usage status below can come only
  // from the extra argument.
  Folder(fs::path(".wine") / Adopted);
  const testing_support::CliRun extra = testing_support::RunCli({"folder", "extra"});
  EXPECT_EQ(extra.status, cli::ExitUsage);
  EXPECT_EQ(extra.out, "");
  EXPECT_NE(extra.err.find("folder takes no arguments"), std::string::npos) << extra.err;

  const testing_support::CliRun help = testing_support::RunCli({"folder", "--help"});
  EXPECT_EQ(help.status, cli::ExitAllHandled);
  EXPECT_NE(help.out.find("pellorin-cli folder\n"), std::string::npos) << help.out;
}

TEST_F(MadeUpHome, NoHomeAndNoWinePrefix) {
  ::unsetenv("HOME");
  // Follows the unsetenv above; otherwise the direct lookup would still have a home to search.
  setting_.Home.reset();
  ExpectNothingFound();
}

// A Windows path given to pellorin-cli when no Wine prefix is there at all:
// the failure says so and where Pellorin looked, instead of a missing file.
struct NoPrefixCase {
  const char* name;
  bool homeSet;
  const char* winePrefix;  // under the home folder; nullptr: not set
  // The temporary home's path is known only at run time, hence the placeholder.
  const char* where;       // after "no Wine prefix was found: ", {home} for the home folder
};

void PrintTo(const NoPrefixCase& place, std::ostream* out) { *out << place.name; }

class NoWinePrefixAtAll : public MadeUpHome, public testing::WithParamInterface<NoPrefixCase> {};

TEST_P(NoWinePrefixAtAll, SaysWhereItLooked) {
  const NoPrefixCase& place = GetParam();
  // Something in the home folder that is no launcher's prefix.
  Folder(fs::path("Documents") / Adopted);
  if (place.winePrefix) SetWinePrefix(home_.Path() / place.winePrefix);
  // setting_ is left alone here because this test goes only through the command line.
  if (!place.homeSet) ::unsetenv("HOME");
  std::string where = place.where;
  // Replaces the first {home} only, so a text may hold at most one; the 6 is the placeholder's
  // length.
  if (const std::size_t home = where.find("{home}"); home != std::string::npos) {
    where.replace(home, 6, home_.Path().string());
  }

  const testing_support::CliRun run =
      testing_support::RunCli({"show", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)"});

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  // The newline at the end of the searched text makes sure that nothing follows the place named.
  EXPECT_NE(run.err.find(": no Wine prefix was found: " + where + "\n"), std::string::npos)
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Places, NoWinePrefixAtAll,
    testing::Values(
        NoPrefixCase{"InTheHomeFolder", true, nullptr,
                     "Pellorin looked for ~/.wine and for the Wine prefixes that launchers keep "
                     "under {home}"},
        NoPrefixCase{"WinePrefixNotThere", true, "gone",
                     "WINEPREFIX names {home}/gone, which is not there"},
        NoPrefixCase{"NeitherHomeNorWinePrefix", false, nullptr,
                     "neither WINEPREFIX nor HOME is set"}),
    [](const testing::TestParamInfo<NoPrefixCase>& info) { return std::string(info.param.name); });

// With a prefix there, a Windows path still leads into it, even where the
// game's folder is missing: the failure is the missing file's.
TEST_F(MadeUpHome, APrefixWithoutTheGameIsStillAPrefix) {
  // Only the drive is made. The folders below it are missing, so the path in the message keeps
  // them as they were typed.
  Folder(".wine/drive_c");
  const testing_support::CliRun run =
      testing_support::RunCli({"show", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)"});
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.err.find("no Wine prefix"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((home_.Path() / ".wine/drive_c/Petz/Petz5/Adopted Petz/Rex.pet").string()),
            std::string::npos)
      << run.err;
}

TEST_F(MadeUpHome, AFileOfThatNameIsNoFolder) {
  Folder(".wine/drive_c/Petz/Petz5");
  std::ofstream(home_.Path() / ".wine" / Adopted) << "not a folder";
  ExpectNothingFound();
}

// The 10 minute folder is neither the first nor the last one made, so order of creation cannot
// pass for the right answer.
TEST_F(MadeUpHome, TheFolderChangedLastWins) {
  Folder(fs::path(".wine") / Adopted, 180min);
  const fs::path lutris = Folder(fs::path("Games/petz") / Adopted, 10min);
  Folder(fs::path(".local/share/Steam/steamapps/compatdata/3141/pfx") / Adopted, 60min);
  Folder(fs::path(".local/share/bottles/bottles/Petz") / Adopted, 30min);
  ExpectFound(home_.Path() / "Games/petz", lutris);
}

// Saving over a pet leaves its folder's own time as it was.
TEST_F(MadeUpHome, APetSavedLaterCountsAsAChangeOfItsFolder) {
  Folder(fs::path(".wine") / Adopted, 30min, {"Rex.pet"});
  const fs::path bottles =
      Folder(fs::path(".local/share/bottles/bottles/Petz") / Adopted, 180min, {"Old.pet"});
  // Changes the file's time and not its folder's, which stays at 180 minutes. By folder times
  // alone .wine would win with 30; the pet changed 5 minutes ago has to tip it.
  fs::last_write_time(bottles / "Old.pet", fs::file_time_type::clock::now() - 5min);
  ExpectFound(home_.Path() / ".local/share/bottles/bottles/Petz", bottles);
}

TEST_F(MadeUpHome, WinePrefixWinsOverNewerFoldersInHome) {
  const fs::path prefix = home_.Path() / "my prefix";
  const fs::path adopted = Folder(fs::path("my prefix") / Adopted, 600min);
  Folder(fs::path(".wine") / Adopted, 1min);
  Folder(fs::path("Games/petz") / Adopted, 1min);
  SetWinePrefix(prefix);
  ExpectFound(prefix, adopted);
}

TEST_F(MadeUpHome, WinePrefixWithoutTheFolderFindsNothing) {
  Folder("my prefix/drive_c/windows");
  // A complete game folder in the home that must not be used: a set WINEPREFIX replaces the search
  // of the home folder rather than just going first.
  Folder(fs::path(".wine") / Adopted);
  SetWinePrefix(home_.Path() / "my prefix");
  ExpectNothingFound();
}

// The drive's link is followed where the prefix has no drive_c, and the
// folder is given as the real one, not through dosdevices.
TEST_F(MadeUpHome, DriveLinkWhereDriveCIsMissing) {
  const fs::path adopted = Folder("Games/petz/windows-c/Petz/Petz5/Adopted Petz");
  Folder("Games/petz/dosdevices");
  // A relative link target is resolved from the folder holding the link, so this leads from
  // dosdevices to Games/petz/windows-c.
  fs::create_directory_symlink("../windows-c", home_.Path() / "Games/petz/dosdevices/c:");
  ExpectFound(home_.Path() / "Games/petz", fs::canonical(adopted));
}

TEST_F(MadeUpHome, ShownThroughDriveCNotItsLink) {
  const fs::path adopted = Folder(fs::path(".wine") / Adopted);
  Folder(".wine/dosdevices");
  fs::create_directory_symlink("../drive_c", home_.Path() / ".wine/dosdevices/c:");
  ExpectFound(home_.Path() / ".wine", adopted);
}

// Steam's usual layout: ~/.steam/steam is a link to ~/.local/share/Steam.
TEST_F(MadeUpHome, SteamThroughItsUsualLinkShowsTheRealFolder) {
  const fs::path steam = home_.Path() / ".local/share/Steam/steamapps/compatdata/3141/pfx";
  // steam is already absolute, and Folder then uses it as it stands.
  const fs::path adopted = Folder(steam / Adopted);
  Folder(".steam");
  // The same prefix can now be reached by two known places; the answer must name the real path
  // whichever one is looked at.
  fs::create_directory_symlink("../.local/share/Steam", home_.Path() / ".steam/steam");
  ExpectFound(steam, adopted);
}

// Puts a dead link at four depths: a prefix, a folder of prefixes, a drive link and the game
// folder itself. The one good folder is 600 minutes old and must still be reached past them all.
TEST_F(MadeUpHome, DanglingEntriesAreSkipped) {
  Folder("Games");
  fs::create_directory_symlink(home_.Path() / "gone", home_.Path() / "Games/gone");
  Folder(".local/share");
  fs::create_directory_symlink(home_.Path() / "gone", home_.Path() / ".local/share/wineprefixes");
  Folder(".PlayOnLinux/wineprefix/petz/dosdevices");
  fs::create_directory_symlink("../gone",
                               home_.Path() / ".PlayOnLinux/wineprefix/petz/dosdevices/c:");
  Folder(".wine/drive_c/Petz/Petz5");
  fs::create_directory_symlink(home_.Path() / "gone", home_.Path() / ".wine" / Adopted);
  const fs::path bottles = Folder(fs::path(".local/share/bottles/bottles/Petz") / Adopted, 600min);
  ExpectFound(home_.Path() / ".local/share/bottles/bottles/Petz", bottles);
}

// Folders this user may not read, made readable again before they are
// removed.
class UnreadableFolders : public MadeUpHome {
 protected:
  void SetUp() override {
    // Has to come before the skip. TearDown runs after a skip too, and without the saved values it
    // would unset HOME for the tests that follow.
    MadeUpHome::SetUp();
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  }
  void TearDown() override {
    // Folders are opened in the order they were locked, so one locked inside another could not be
    // reached. Lock only separate trees.
    for (const fs::path& folder : locked_) fs::permissions(folder, fs::perms::owner_all);
    MadeUpHome::TearDown();
  }
  // Call it after everything inside the folder has been made, since nothing can be added once it
  // is closed.
  void Lock(const fs::path& folder) {
    fs::permissions(home_.Path() / folder, fs::perms::none);
    locked_.push_back(home_.Path() / folder);
  }
  std::vector<fs::path> locked_;
};

// The locked folders are 1 minute old and the readable one 600, so each of them would win if it
// could be read. The locks sit at three depths: above a prefix, on a prefix and inside its drive.
TEST_F(UnreadableFolders, AreSkippedForTheOthers) {
  Folder(fs::path("Games/petz") / Adopted, 1min);
  Lock("Games");
  Folder(fs::path(".local/share/wineprefixes/locked") / Adopted, 1min);
  Lock(".local/share/wineprefixes/locked");
  Folder(fs::path(".PlayOnLinux/wineprefix/petz") / Adopted, 1min);
  Lock(".PlayOnLinux/wineprefix/petz/drive_c/Petz");
  const fs::path readable = Folder(fs::path(".wine") / Adopted, 600min);
  ExpectFound(home_.Path() / ".wine", readable);
}

TEST_F(UnreadableFolders, AloneFindNothing) {
  Folder(fs::path(".wine") / Adopted);
  Lock(".wine");
  ExpectNothingFound();
}

// A Windows path typed into the dialog, as a program in the prefix sees it.
struct TypedCase {
  const char* name;
  const char* windowsPath;
  std::optional<std::string> expected;  // under the prefix; nothing: not a path there
};

void PrintTo(const TypedCase& typed, std::ostream* out) { *out << typed.name; }

class WindowsPaths : public testing::TestWithParam<TypedCase> {};

TEST_P(WindowsPaths, LeadIntoThePrefix) {
  TempDir tmp;
  // Resolved first, so that a link in the temporary folder's own path cannot make the comparison
  // below differ.
  const fs::path prefix = fs::canonical(tmp.Path());
  fs::create_directories(prefix / Adopted);
  std::ofstream(prefix / Adopted / "Rex.pet") << "pet";
  fs::create_directories(prefix / "cdrom/SETUP");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_directory_symlink("../cdrom", prefix / "dosdevices/d:");

  const std::optional<fs::path> local =
      front::game_folder::WinePath(GetParam().windowsPath, prefix);

  if (GetParam().expected) {
    ASSERT_TRUE(local.has_value());
    // Paths are compared element by element, and a trailing separator counts as an extra empty
    // element, so the result must end without one even when the typed path has it.
    EXPECT_EQ(*local, prefix / *GetParam().expected);
  } else {
    EXPECT_FALSE(local.has_value()) << *local;
  }
}

// In DotsAndDoubledSeparators, "." drops out and ".." cancels Petz4, a folder that does not exist,
// leaving Petz, Petz5 and Adopted Petz. Letter case follows the disk as far as names are found:
// PETZ becomes Petz, while Gone.pet stays as typed. "C:Rex.pet" has no separator after the drive,
// so it depends on that drive's current folder and gives no path.
INSTANTIATE_TEST_SUITE_P(
    Typed, WindowsPaths,
    testing::Values(TypedCase{"AsTheGameWritesIt", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)",
                              "drive_c/Petz/Petz5/Adopted Petz/Rex.pet"},
                    TypedCase{"AnyLetterCase", R"(c:\PETZ\petz5\adopted petz\REX.PET)",
                              "drive_c/Petz/Petz5/Adopted Petz/Rex.pet"},
                    TypedCase{"ForwardSlashes", "C:/Petz/Petz5/Adopted Petz/Rex.pet",
                              "drive_c/Petz/Petz5/Adopted Petz/Rex.pet"},
                    TypedCase{"DotsAndDoubledSeparators",
                              R"(C:\Petz\.\Petz4\..\Petz5\\Adopted Petz\)",
                              "drive_c/Petz/Petz5/Adopted Petz"},
                    TypedCase{"MissingFileKeepsItsName", R"(C:\PETZ\Petz5\Adopted Petz\Gone.pet)",
                              "drive_c/Petz/Petz5/Adopted Petz/Gone.pet"},
                    TypedCase{"MissingFolderKeepsTheRestAsWritten",
                              R"(C:\Petz\Petz6\Pets\Gone.pet)", "drive_c/Petz/Petz6/Pets/Gone.pet"},
                    TypedCase{"DriveAlone", "C:", "drive_c"},
                    TypedCase{"OtherDriveThroughItsLink", R"(d:\setup)", "cdrom/SETUP"},
                    TypedCase{"DriveNotThere", R"(E:\Rex.pet)", std::nullopt},
                    TypedCase{"NoDrive", "Rex.pet", std::nullopt},
                    TypedCase{"DriveRelative", "C:Rex.pet", std::nullopt},
                    TypedCase{"NetworkPath", R"(\\server\petz\Rex.pet)", std::nullopt}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

}  // namespace
