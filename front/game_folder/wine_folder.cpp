/*
 * Turns Windows paths into local ones through a Wine prefix, and picks among several prefixes the
 * one whose copy of a folder changed last. A path is split into its drive and its names;
 * DriveRoots gives the folders the drive may stand for, and FindEntry walks the names down from
 * each of them on the disk. WinePath answers even when the end of the path is missing, so
 * WineFolder checks for a real folder before FindWineFolder compares times. File system calls
 * report through error codes, so what cannot be read counts as absent.
 */
#include "front/game_folder/wine_folder.h"

#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "pet/pet_error.h"

namespace front::game_folder {

namespace fs = std::filesystem;

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Follows links; a link that leads nowhere, or any error, gives false.
bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The entry of folder called name, in any case; an exact match wins.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name) {
  fs::path exact = folder / fs::path(std::string(name));
  std::error_code statusError;
  // symlink_status does not follow a link, so a drive link whose target is gone is still found,
  // and MissingDrive can name that target.
  if (fs::symlink_status(exact, statusError).type() != fs::file_type::not_found && !statusError) {
    return exact;
  }
  std::error_code error;
  // On an error the scan ends as if nothing matched. Where several names differ only in case, the
  // first in directory order wins.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (SameName(entry->path().filename().string(), name)) return entry->path();
  }
  return std::nullopt;
}

// The names of a Windows path after its drive, with "." dropped and ".."
// taking back the name before it, as Windows reads them.
std::vector<std::string_view> SplitNames(std::string_view path) {
  // For "\Petz\..\Games/Rex.pet" the empty name before the first separator is skipped, Petz is
  // added and taken back, and Games and Rex.pet remain. The views point into the caller's text,
  // which must outlive them.
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t end = path.find_first_of("\\/");
    const std::string_view name = path.substr(0, end);
    if (name == "..") {
      // At the top there is nothing to take back, so the path cannot climb above the drive's root.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    // After the last name end is npos; end + 1 would wrap to 0 and the loop would never finish.
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return names;
}

// The local folders that may hold a drive's files: for C: the prefix's
// drive_c, then where dosdevices/c: leads (for a prefix without drive_c, or
// one whose link leads elsewhere); for other drives where their dosdevices
// link leads. A link is given as the real folder it leads to, the path a
// player recognises.
std::vector<fs::path> DriveRoots(const fs::path& prefix, char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  std::vector<fs::path> roots;
  if (lower == 'c' && IsFolder(prefix / "drive_c")) roots.push_back(prefix / "drive_c");
  if (auto device = FindEntry(prefix / "dosdevices", std::string{lower, ':'})) {
    std::error_code error;
    // canonical fails when the link's target is missing, so such a drive gets no root here.
    fs::path target = fs::canonical(*device, error);
    if (!error && IsFolder(target)) roots.push_back(std::move(target));
  }
  return roots;
}

// The newest modification time of the folder and its entries.
fs::file_time_type LastChange(const fs::path& folder) {
  std::error_code error;
  fs::file_time_type latest = fs::last_write_time(folder, error);
  // The lowest time lets any entry that can be read win.
  if (error) latest = fs::file_time_type::min();
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code entryError;
    const fs::file_time_type changed = fs::last_write_time(entry->path(), entryError);
    if (!entryError && changed > latest) latest = changed;
  }
  return latest;
}

}  // namespace

bool IsWindowsPath(std::string_view path) {
  // The size is tested before path[2] is read. "C:Petz" is refused, as no separator follows the
  // colon.
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '\\' || path[2] == '/');
}

std::optional<fs::path> WinePath(std::string_view windowsPath, const fs::path& prefix) {
  if (!IsWindowsPath(windowsPath) || prefix.empty()) return std::nullopt;
  // "d:" leaves no names, so the answer is then the drive's first root itself.
  const std::vector<std::string_view> names = SplitNames(windowsPath.substr(2));
  std::optional<fs::path> best;
  std::size_t bestFound = 0;
  // The drive root under which most of the path is there.
  for (const fs::path& root : DriveRoots(prefix, windowsPath[0])) {
    fs::path path = root;
    std::size_t found = 0;
    // For C:\Petz\Rex.pet, if drive_c holds only Petz, found is 1; if the folder behind
    // dosdevices/c: holds both, found is 2 and that root wins.
    while (found < names.size()) {
      std::optional<fs::path> entry = FindEntry(path, names[found]);
      if (!entry) break;
      path = std::move(*entry);
      ++found;
    }
    // A tie keeps the earlier root, so drive_c goes before the link. The first root is taken even
    // with nothing found in it.
    if (best && found <= bestFound) continue;
    for (std::size_t rest = found; rest < names.size(); ++rest) path /= std::string(names[rest]);
    best = std::move(path);
    bestFound = found;
  }
  return best;
}

std::optional<std::string> MissingDrive(std::string_view windowsPath, const fs::path& prefix) {
  if (!IsWindowsPath(windowsPath) || prefix.empty() || !IsFolder(prefix)) return std::nullopt;
  if (!DriveRoots(prefix, windowsPath[0]).empty()) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(windowsPath[0])));
  const std::string drive{letter, ':'};
  const std::string lowerDrive{static_cast<char>(std::tolower(static_cast<unsigned char>(letter))),
                               ':'};
  if (auto device = FindEntry(prefix / "dosdevices", lowerDrive)) {
    std::error_code error;
    // The drive had no usable root, yet its entry exists. The link is read raw, as canonical would
    // fail on a missing target.
    const fs::path target = fs::read_symlink(*device, error);
    if (!error) {
      // A relative target counts from dosdevices: "../drive_d" becomes drive_d in the prefix. An
      // absolute target replaces the parent path when joined.
      return "drive " + drive + " of the Wine prefix " + prefix.string() + " leads to " +
             (device->parent_path() / target).lexically_normal().string() + ", which is not there";
    }
  }
  return "drive " + drive + " is not set up in the Wine prefix " + prefix.string();
}

std::optional<fs::path> LocalPathInWine(std::string_view windowsPath, const fs::path& prefix) {
  std::optional<fs::path> local = WinePath(windowsPath, prefix);
  if (!local) {
    // No local path may also mean no drive letter or no prefix; MissingDrive gives no reason for
    // those, so they pass through as nothing.
    if (std::optional<std::string> problem = MissingDrive(windowsPath, prefix)) {
      throw pet::Refusal(std::errc::no_such_device, windowsPath, *problem);
    }
  }
  return local;
}

std::optional<fs::path> WineFolder(std::string_view windowsFolder, const fs::path& prefix) {
  std::optional<fs::path> folder = WinePath(windowsFolder, prefix);
  if (!folder || !IsFolder(*folder)) return std::nullopt;
  return folder;
}

std::optional<FoundWineFolder> FindWineFolder(std::string_view windowsFolder,
                                              const WineSetting& setting) {
  std::optional<FoundWineFolder> latest;
  // Holds a value only once latest is set, so the comparison below tests latest first.
  fs::file_time_type latestChange;
  for (const fs::path& prefix : WinePrefixes(setting)) {
    std::optional<fs::path> folder = WineFolder(windowsFolder, prefix);
    if (!folder) continue;
    const fs::file_time_type changed = LastChange(*folder);
    // On equal times the prefix that WinePrefixes lists first is kept.
    if (latest && changed <= latestChange) continue;
    latest = FoundWineFolder{prefix, std::move(*folder)};
    latestChange = changed;
  }
  return latest;
}

GamePlace FindGamePlace(std::string_view windowsFolder, const WineSetting& setting) {
  if (std::optional<FoundWineFolder> found = FindWineFolder(windowsFolder, setting)) {
    return {std::move(found->Folder), std::move(found->Prefix)};
  }
  return {std::nullopt, DefaultWinePrefix(setting)};
}

}  // namespace front::game_folder
