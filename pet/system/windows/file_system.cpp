// The pet file's system calls on Windows, over the Windows API with UTF-16
// paths. Files are HANDLEs, carried in NativeFile.
#include "pet/system/file_calls.h"

#include <windows.h>

#include <cwctype>
#include <string_view>

#include "text/wide_text.h"

namespace pet::system {

// Windows takes both in paths.
const std::string_view FolderSeparators = "\\/";

namespace {

// Another program (an antivirus, an indexer, a sync client, the game) may
// hold the file for a moment: a few short retries, about a second in all.
constexpr int Attempts = 10;
constexpr DWORD Pause = 100;  // milliseconds

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

std::error_code NotFound() { return std::make_error_code(std::errc::no_such_file_or_directory); }

bool IsMomentary(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// Runs call until it succeeds, fails for good or the retries are used up:
// waits out another program that holds the file for a moment.
template <typename Call>
bool RetriedWhileShared(Call call) {
  for (int attempt = 1;; ++attempt) {
    if (call()) return true;
    const DWORD error = ::GetLastError();
    if (!IsMomentary(error) || attempt == Attempts) return false;
    ::Sleep(Pause);
    ::SetLastError(error);
  }
}

HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile AsNative(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& information, DWORD type) {
  FileStatus status;
  if (type != FILE_TYPE_DISK) {
    status.Kind = FileKind::Other;
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.Kind = FileKind::Folder;
  } else {
    status.Kind = FileKind::Regular;
  }
  status.Identity = {information.dwVolumeSerialNumber,
                     Join(information.nFileIndexHigh, information.nFileIndexLow)};
  status.Size =
      static_cast<std::int64_t>(Join(information.nFileSizeHigh, information.nFileSizeLow));
  status.MarkedReadOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.Links = information.nNumberOfLinks;
  return status;
}

std::error_code StatusOfHandle(HANDLE handle, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    // A console, pipe or device has no such information.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      status = {};
      status.Kind = FileKind::Other;
      return {};
    }
    return LastError();
  }
  status = StatusFrom(information, ::GetFileType(handle));
  return {};
}

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file name that Windows takes for a device in any folder, whatever its
// extension and letter case: "CON.pet", "aux.pet", "COM1.pet", "nul".
bool IsReservedName(std::wstring_view path) {
  std::wstring_view name = path.substr(path.find_last_of(L"\\/:") + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  std::wstring base;
  for (const wchar_t c : name) base += static_cast<wchar_t>(std::towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$") {
    return true;
  }
  // COM0 to COM9 and LPT0 to LPT9, and with a superscript 1, 2 or 3.
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
         std::wstring_view(L"0123456789\u00b9\u00b2\u00b3").find(base[3]) !=
             std::wstring_view::npos;
}

// Device names such as "\\.\COM1", "\\.\pipe\x" or "CON.pet" are never pet
// files and are not opened to find that out.
bool IsDevicePath(const std::wstring& path) {
  return path.rfind(LR"(\\.\)", 0) == 0 || path.rfind(LR"(\\?\GLOBALROOT)", 0) == 0 ||
         IsReservedName(path);
}

// Opens path for no access at all, links followed, to learn about the file:
// such an open never conflicts with another program's sharing.
HANDLE OpenForStatus(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Gives the temporary the attributes the pet file had (its own are hidden),
// so that the file put in place looks as the old one did.
std::error_code TakeAttributes(HANDLE temporary, const std::wstring& target) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(temporary, FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  const DWORD original = ::GetFileAttributesW(target.c_str());
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  basic.FileAttributes =
      original == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : (original & kept);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(temporary, FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  return {};
}

// Renames the open temporary over target: one step, as a rename is.
bool RenameOver(HANDLE temporary, const std::wstring& target) {
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::string buffer(sizeof(FILE_RENAME_INFO) + nameBytes, '\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  target.copy(rename->FileName, target.size());
  return ::SetFileInformationByHandle(temporary, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != FALSE;
}

}  // namespace

std::error_code Examine(const std::string& path, FileStatus& status) {
  const std::wstring wide = text::ToWide(path);
  if (IsDevicePath(wide)) {
    status = {};
    status.Kind = IsReservedName(wide) ? FileKind::DeviceName : FileKind::Other;
    return {};
  }
  WIN32_FILE_ATTRIBUTE_DATA found{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &found)) {
    return IsNotFound(::GetLastError()) ? NotFound() : LastError();
  }
  const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const HANDLE handle = OpenForStatus(wide);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (isLink && IsNotFound(error)) {
      status = {};
      status.Kind = FileKind::DanglingLink;
      status.IsLink = true;
      return {};
    }
    return IsNotFound(error) ? NotFound() : LastError();
  }
  const std::error_code error = StatusOfHandle(handle, status);
  ::CloseHandle(handle);
  status.IsLink = isLink;
  return error;
}

std::error_code OpenFile(const std::string& path, Access access, NativeFile& file,
                         FileStatus& opened) {
  const std::wstring wide = text::ToWide(path);
  if (IsDevicePath(wide)) return std::make_error_code(std::errc::invalid_argument);
  // Read-only, shared with readers; a rescue's open shares it with no
  // writer, so that nobody may write the pet until the rescue lets go of it
  // (and it fails when another program has it open for writing already),
  // and with deleting, so that a save by rename still goes ahead.
  const DWORD share = access == Access::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_DELETE
                                                  : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetriedWhileShared([&] {
    handle = ::CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle == INVALID_HANDLE_VALUE) {
    return IsNotFound(::GetLastError()) ? NotFound() : LastError();
  }
  if (const std::error_code error = StatusOfHandle(handle, opened)) {
    ::CloseHandle(handle);
    return error;
  }
  file = AsNative(handle);
  return {};
}

std::error_code OpenPlainFile(const std::string&, NativeFile&, FileStatus&) {
  // The look first: a device path must never be opened.
  return std::make_error_code(std::errc::not_supported);
}

std::error_code CheckFolderAllowsReplacing(const std::string& folder, const FileStatus&) {
  // Windows ignores the read-only attribute of a folder for the files in it,
  // and its access lists answer only when the temporary is created.
  const DWORD attributes = ::GetFileAttributesW(text::ToWide(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return std::make_error_code(std::errc::permission_denied);
}

std::error_code CheckStillWritable(const std::string&) { return {}; }

std::uint32_t EffectiveUser() { return 0; }

std::error_code CheckFileAllowsWriting(const std::string& path, NativeFile, FileStatus&,
                                       std::uint32_t) {
  // An open for writing, shared with everyone, closed at once: refused by
  // the file's access list, or by another program that holds the file so
  // that nobody may write it.
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetriedWhileShared([&] {
    handle = ::CreateFileW(text::ToWide(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return {};
  }
  if (::GetLastError() == ERROR_ACCESS_DENIED) {
    return std::make_error_code(std::errc::permission_denied);
  }
  return LastError();
}

std::error_code ResolveLink(const std::string& path, std::string& target) {
  const HANDLE handle = OpenForStatus(text::ToWide(path));
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length =
      ::GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  if (length >= resolved.size()) {
    resolved.resize(length);
    length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                         static_cast<DWORD>(resolved.size()), 0);
  }
  const std::error_code error = length == 0 ? LastError() : std::error_code();
  ::CloseHandle(handle);
  if (error) return error;
  resolved.resize(length);
  // "\\?\C:\..." back to "C:\..."; a "\\?\UNC\server\..." share to "\\server\...".
  if (resolved.rfind(LR"(\\?\UNC\)", 0) == 0) {
    resolved = L"\\" + resolved.substr(7);
  } else if (resolved.rfind(LR"(\\?\)", 0) == 0) {
    resolved = resolved.substr(4);
  }
  target = text::ToUtf8(resolved);
  return {};
}

std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count,
                     std::int32_t& done) {
  DWORD n = 0;
  if (!::ReadFile(AsHandle(file), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    return LastError();
  }
  done = static_cast<std::int32_t>(n);
  return {};
}

std::error_code ReadAt(NativeFile file, std::int64_t offset, std::uint8_t* buffer,
                       std::int32_t count, std::int32_t& done) {
  LARGE_INTEGER position{};
  position.QuadPart = offset;
  LARGE_INTEGER before{};
  const LARGE_INTEGER here{};
  if (!::SetFilePointerEx(AsHandle(file), here, &before, FILE_CURRENT) ||
      !::SetFilePointerEx(AsHandle(file), position, nullptr, FILE_BEGIN)) {
    return LastError();
  }
  const std::error_code error = Read(file, buffer, count, done);
  ::SetFilePointerEx(AsHandle(file), before, nullptr, FILE_BEGIN);
  return error;
}

// The rescue's open (OpenFile) keeps writers out by itself.
std::error_code GuardAgainstWriters(NativeFile) { return {}; }

bool GuardHolds(NativeFile) { return true; }

bool GuardSeesEarlierWriters(NativeFile) { return true; }

const bool ReplacesFilesHeldOpen = false;

std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done) {
  DWORD n = 0;
  if (!::WriteFile(AsHandle(file), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    return LastError();
  }
  done = static_cast<std::int32_t>(n);
  return {};
}

std::error_code FlushToDisk(NativeFile file) {
  if (!::FlushFileBuffers(AsHandle(file))) return LastError();
  return {};
}

std::error_code Close(NativeFile file) {
  if (file != NoFile && !::CloseHandle(AsHandle(file))) return LastError();
  return {};
}

std::error_code CreateTemporary(const std::string& path, std::uint32_t, NativeFile& file,
                                FileStatus& created) {
  // Created new, hidden, and shared for nothing but its own removal and
  // rename, which is how another run tells it is held; open to take the
  // pet's access list.
  const HANDLE handle =
      ::CreateFileW(text::ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
                    FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return std::make_error_code(std::errc::file_exists);
    }
    return LastError();
  }
  if (const std::error_code error = StatusOfHandle(handle, created)) {
    ::DeleteFileW(text::ToWide(path).c_str());
    ::CloseHandle(handle);
    return error;
  }
  file = AsNative(handle);
  return {};
}

std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found, std::uint32_t&,
                               Clearing how) {
  const std::wstring wide = text::ToWide(path);
  found = AtTemporaryName::Nothing;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return IsNotFound(::GetLastError()) ? std::error_code() : LastError();
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    found = AtTemporaryName::NotAFile;
    return {};
  }
  // A dry run leaves the exclusive open out: it would turn a save that
  // starts meanwhile away. Any file there is one a clearing removes or a
  // running save holds.
  if (how == Clearing::DryRun) {
    found = AtTemporaryName::Leftover;
    return {};
  }
  // A running save holds its temporary shared for nothing but removal, so
  // this exclusive open fails on it.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (IsNotFound(error)) return {};  // its save finished or gave up
    if (error == ERROR_SHARING_VIOLATION) {
      found = AtTemporaryName::HeldBySave;
      return {};
    }
    return LastError();
  }
  ::CloseHandle(handle);
  return {};
}

std::error_code RemoveTemporary(NativeFile file, const std::string& path) noexcept {
  // Marked for removal through the handle that holds it, so that no other
  // run can take it over in between.
  FILE_DISPOSITION_INFO disposition{TRUE};
  std::error_code result;
  if (file == NoFile || !::SetFileInformationByHandle(AsHandle(file), FileDispositionInfo,
                                                      &disposition, sizeof disposition)) {
    if (!::DeleteFileW(text::ToWide(path).c_str()) && !IsNotFound(::GetLastError())) {
      result = LastError();
    }
  }
  if (file != NoFile) ::CloseHandle(AsHandle(file));
  return result;
}

// Its temporaries carry no mark: they are renamed over the pet file, never
// exchanged, so only a killed save leaves one at their name.
std::error_code UnmarkTemporary(NativeFile) { return {}; }

// Windows has no exchange of two files.
std::error_code ExchangeWithTemporary(const std::string&, const std::string&) {
  return std::make_error_code(std::errc::not_supported);
}

// Windows keeps its rename over the pet file (ReplaceWithTemporary).
std::error_code MoveToFreeName(const std::string&, const std::string&) {
  return std::make_error_code(std::errc::not_supported);
}

std::error_code MoveWithoutReplacing(const std::string&, const std::string&, bool& fromStays) {
  fromStays = false;
  return std::make_error_code(std::errc::not_supported);
}

std::error_code RemoveFile(const std::string& path) {
  if (!::DeleteFileW(text::ToWide(path).c_str()) && !IsNotFound(::GetLastError()))
    return LastError();
  return {};
}

std::error_code ReplaceWithTemporary(NativeFile temporary, const std::string& temporaryPath,
                                     const std::string& target) {
  const HANDLE handle = AsHandle(temporary);
  const std::wstring wideTarget = text::ToWide(target);
  if (const std::error_code error = TakeAttributes(handle, wideTarget)) return error;
  if (RetriedWhileShared([&] { return RenameOver(handle, wideTarget); })) return {};
  const DWORD error = ::GetLastError();
  // The pet file is not read-only (the load refuses that) and its folder
  // took the temporary: a refusal now means another program holds it.
  if (error == ERROR_ACCESS_DENIED) return {ERROR_SHARING_VIOLATION, std::system_category()};
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION) {
    return LastError();
  }
  // A file system that cannot rename through the handle: by name.
  if (RetriedWhileShared([&] {
        return ::MoveFileExW(text::ToWide(temporaryPath).c_str(), wideTarget.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
      })) {
    return {};
  }
  return LastError();
}

// The rename is journaled by the file system; there is no folder to flush.
std::error_code SyncFolder(const std::string&) { return {}; }

}  // namespace pet::system
