// What the new pet file takes over from the pet on Windows. The attributes
// (hidden, system, archive) are kept by the replace; the owner is whoever
// saves, as for any file written; the access list is copied here, since a
// new file would otherwise have only what its folder hands down.
#include "pet/system/file_metadata.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include "pet/system/fault_seam.h"
#include "text/wide_text.h"

namespace pet::system {

namespace {

bool IsRefusal(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

}  // namespace

std::error_code ReadMetadata(const std::string& source, const Permissions& rights, std::uint32_t,
                             Metadata& metadata) {
  metadata = {};
  metadata.Rights = rights;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetNamedSecurityInfoW(text::ToWide(source).c_str(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                              nullptr, &descriptor);
  // A file system without access lists (FAT) has none to keep.
  if (error != ERROR_SUCCESS) {
    return IsRefusal(error) ? std::error_code()
                            : std::error_code(static_cast<int>(error), std::system_category());
  }
  metadata.AccessList.assign(static_cast<const char*>(descriptor),
                             ::GetSecurityDescriptorLength(descriptor));
  ::LocalFree(descriptor);
  return {};
}

// The new file keeps the pet's access list, whoever owns it.
std::error_code CheckRightsCanBeKept(const std::string&, const FileStatus&, std::uint32_t) {
  return {};
}

std::string UserName(std::uint32_t id) { return "user " + std::to_string(id); }

std::error_code CopyOwner(NativeFile, const Metadata&, CopyOutcome&) { return {}; }

std::error_code CopyAttributes(NativeFile, const Metadata&) { return {}; }

std::error_code CopyAccessList(NativeFile file, const Metadata& pet, CopyOutcome& outcome) {
  if (pet.AccessList.empty()) return {};
  // GetNamedSecurityInfoW gave it self-relative: one block, as copied.
  std::string copy = pet.AccessList;
  const auto descriptor = static_cast<PSECURITY_DESCRIPTOR>(copy.data());
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present ||
      !::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    return {};
  }
  // The whole list, inherited entries as they were, and whether the pet
  // takes entries from its folder at all.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const std::error_code error = RunSaveStep(SaveStep::CopyAccessList, [&] {
    const DWORD result = ::SetSecurityInfo(reinterpret_cast<HANDLE>(file), SE_FILE_OBJECT, what,
                                           nullptr, nullptr, list, nullptr);
    return std::error_code(static_cast<int>(result), std::system_category());
  });
  if (error && error.category() == std::system_category() &&
      IsRefusal(static_cast<DWORD>(error.value()))) {
    outcome.AccessListKept = false;
    return {};
  }
  return error;
}

std::error_code CopyMode(NativeFile, const Metadata&, const CopyOutcome&) { return {}; }

std::error_code CopyFlags(NativeFile, const Metadata&, bool) { return {}; }

std::uint32_t ModeToStartWith(const Metadata&, std::uint32_t) { return 0; }

bool FolderPassesOnFlags(const std::string&) { return false; }

bool FolderPassesOnAccessList(const std::string&) { return false; }

}  // namespace pet::system
