#include "pet/file_handle.h"

#include "pet/fault_seam.h"
#include "pet/file_path.h"
#include "pet/pet_error.h"
#include "pet/system/file_metadata.h"

namespace pet {

namespace {

using system::FileKind;
using system::FileStatus;

// The refusals of what the path names, whatever the access.
FileStatus Examined(const std::string& path) {
  FileStatus status;
  if (const std::error_code error = system::Examine(path, status)) {
    throw IoFailure(error, path, "open the pet file");
  }
  switch (status.Kind) {
    case FileKind::Regular:
      return status;
    case FileKind::Folder:
      throw Refusal(std::errc::is_a_directory, path, "is a folder, not a pet file");
    case FileKind::DanglingLink:
      throw Refusal(std::errc::no_such_file_or_directory, path,
                    "is a link to a file that does not exist (any more)");
    case FileKind::Other:
      break;
  }
  throw Refusal(std::errc::invalid_argument, path,
                "is not a pet file but a device, pipe or socket");
}

}  // namespace

void RefuseMarkedReadOnly(const std::string& path) {
  throw Refusal(std::errc::permission_denied, path,
                "the pet file is marked read-only; allow writing to it and try again");
}

FileStatus ExamineForWriting(const std::string& path, std::string& target) {
  const FileStatus status = Examined(path);
  // Root could write to any file, but a file its owner may not write is one
  // the user marked read-only, and the rescue must not go behind their back.
  if (status.MarkedReadOnly) RefuseMarkedReadOnly(path);
  target = path;
  // A chosen symbolic link stays a link: the file it points to is replaced.
  if (status.IsLink) {
    if (const std::error_code error = system::ResolveLink(path, target)) {
      throw IoFailure(error, path, "follow the link to the pet file");
    }
  }
  if (!system::FolderAllowsWriting(FolderOf(target))) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file's folder does not allow writing, so the pet file cannot be "
                  "replaced; allow writing to the folder and try again");
  }
  return status;
}

FileHandle::~FileHandle() { Abandon(); }

void FileHandle::Check(const std::error_code& error, const char* action) const {
  if (error) throw IoFailure(error, displayPath_, action);
}

const FileStatus& FileHandle::OpenExisting(const std::string& path, Access access) {
  Abandon();
  displayPath_ = path;
  target_.clear();
  const FileStatus examined =
      access == Access::ReadWrite ? ExamineForWriting(path, target_) : Examined(path);
  Check(system::OpenFile(path, access, file_, opened_), "open the pet file");
  opened_.IsLink = examined.IsLink;
  // Something else took the file's place between the look and the open.
  if (opened_.Kind != FileKind::Regular || !(opened_.Identity == examined.Identity)) {
    Abandon();
    throw Refusal(std::errc::device_or_resource_busy, path,
                  "the pet file was replaced while it was being opened; try again");
  }
  return opened_;
}

void FileHandle::CreateTemporary(const std::string& name, const std::string& displayPath) {
  Abandon();
  displayPath_ = displayPath;
  const std::error_code error =
      RunStep(SaveStep::CreateTemporary, [&] { return system::CreateTemporary(name, file_); });
  if (error == std::errc::device_or_resource_busy) {
    throw Refusal(std::errc::device_or_resource_busy, displayPath,
                  "another Pellorin is saving this pet right now; let it finish, then try again");
  }
  Check(error, "create a temporary file in the pet file's folder");
}

std::int32_t FileHandle::Read(std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  Check(system::Read(file_, buffer, count, done), "read the pet file");
  return done;
}

void FileHandle::Write(const std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  Check(RunStep(SaveStep::WriteBlock, [&] { return system::Write(file_, buffer, count, done); }),
        "write the pet file");
  if (done != count) {
    throw IoFailure(std::make_error_code(std::errc::no_space_on_device), displayPath_,
                    "write the whole pet file");
  }
}

void FileHandle::CopyPermissions(const std::string& source, const system::Permissions& kept) {
  // The steps run their setting calls through RunStep themselves.
  system::Metadata pet;
  Check(system::ReadMetadata(source, kept, pet), "read the pet file's permissions");
  system::CopyOutcome outcome;
  Check(system::CopyOwner(file_, pet, outcome), "give the new pet file its owner");
  Check(system::CopyAttributes(file_, pet), "give the new pet file its extended attributes");
  Check(system::CopyAccessList(file_, pet, outcome), "give the new pet file its access list");
  Check(system::CopyMode(file_, pet, outcome), "give the new pet file its permissions");
  Check(system::CopyFlags(file_, pet), "give the new pet file its flags");
}

void FileHandle::SyncToDisk() {
  Check(RunStep(SaveStep::SyncToDisk, [this] { return system::FlushToDisk(file_); }),
        "flush the pet file to disk");
}

FileStatus FileHandle::Status() {
  FileStatus status;
  Check(system::StatusOf(file_, status), "read the pet file's status");
  return status;
}

void FileHandle::Close() {
  const system::NativeFile file = Release();
  Check(system::Close(file), "close the pet file");
}

void FileHandle::Abandon() noexcept { system::Close(Release()); }

system::NativeFile FileHandle::Release() noexcept {
  const system::NativeFile file = file_;
  file_ = system::NoFile;
  return file;
}

}  // namespace pet
