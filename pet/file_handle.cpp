#include "pet/file_handle.h"

#include "pet/file_path.h"
#include "pet/folder_batch_steps.h"
#include "pet/other_writers.h"
#include "pet/pet_error.h"
#include "pet/system/error_text.h"
#include "pet/system/fault_seam.h"
#include "pet/system/file_calls.h"
#include "pet/system/file_metadata.h"

namespace pet {

namespace {

using system::FileKind;
using system::FileStatus;

// What a failure before the new pet is in place leaves.
constexpr char PetAsItWas[] = "the pet file is as it was";

// The refusals of what the path names, whatever the access.
void RefuseIfNoPetFile(const std::string& path, const FileStatus& status) {
  switch (status.Kind) {
    case FileKind::Regular:
      return;
    case FileKind::Folder:
      throw Refusal(std::errc::is_a_directory, path, "is a folder, not a pet file");
    case FileKind::DanglingLink:
      throw Refusal(std::errc::no_such_file_or_directory, path,
                    "is a link to a file that does not exist (any more)");
    case FileKind::DeviceName:
      throw Refusal(std::errc::invalid_argument, path,
                    "is not a pet file: Windows keeps this name for a device in every folder, "
                    "whatever its extension (such as CON, PRN, AUX, NUL, COM1 or LPT1)");
    case FileKind::Other:
      break;
  }
  throw Refusal(std::errc::invalid_argument, path,
                "is not a pet file but a device, pipe or socket");
}

// The status of the pet file at path, with the refusals of what it names.
FileStatus StatusOfPetFile(const std::string& path) {
  FileStatus status;
  ThrowIfFailed(system::Examine(path, status), path, "open the pet file");
  RefuseIfNoPetFile(path, status);
  return status;
}

// The file path leads to, its link followed when isLink.
std::string FileLeadTo(const std::string& path, bool isLink) {
  std::string target = path;
  if (!isLink) return target;
  ThrowIfFailed(system::ResolveLink(path, target), path, "follow the link to the pet file");
  return target;
}

// ExamineForWriting's refusals of the file whose status is given (and gets
// its flags); opened: the file the load opened, or NoFile.
void CheckReplaceable(const std::string& path, FileStatus& status, std::string& target,
                      FolderFlushBatch* batch, system::NativeFile opened = system::NoFile) {
  // Root could write it, but must not go behind the user's back.
  if (status.MarkedReadOnly) RefuseMarkedReadOnly(path);
  // A chosen symbolic link stays a link: the file it points to is replaced.
  target = FileLeadTo(path, status.IsLink);
  // A read-only file system is worded by the folder's check below.
  const std::uint32_t user = EffectiveUser(batch);
  const std::error_code mayWrite = system::CheckFileAllowsWriting(target, opened, status, user);
  if (mayWrite && mayWrite != std::errc::read_only_file_system) {
    if (system::IsFileInUse(mayWrite)) throw HeldOpenByAnotherProgram(path);
    if (mayWrite == std::errc::operation_not_permitted) {
      const bool appendOnly = status.Rights.ForbiddingMark == 'a';
      throw Refusal(std::errc::operation_not_permitted, path,
                    std::string("the pet file is marked ") +
                        (appendOnly ? "append-only" : "immutable") +
                        ", so nothing may replace it; remove the mark (as root: chattr " +
                        (appendOnly ? "-a" : "-i") + ") and try again");
    }
    if (mayWrite != std::errc::permission_denied) {
      throw IoFailure(mayWrite, path, "check whether the pet file may be written");
    }
    throw Refusal(std::errc::permission_denied, path,
                  "you may not write to the pet file, so it cannot be replaced; rescue it as a "
                  "user who may, or allow writing to it, and try again");
  }
  const std::string folder = FolderOf(target);
  const std::error_code error = RunSaveStep(
      SaveStep::CheckFolder, [&] { return FolderAllowsReplacing(batch, folder, status); });
  if (error == std::errc::read_only_file_system) {
    throw Refusal(std::errc::read_only_file_system, path,
                  "the pet file is on a read-only disk or file system, so it cannot be "
                  "replaced; make the disk writable and try again");
  }
  if (error == std::errc::operation_not_permitted) {
    throw Refusal(std::errc::operation_not_permitted, path,
                  "the pet file belongs to another user, and its folder lets only a file's "
                  "owner replace it, so the pet file cannot be replaced; rescue it as its "
                  "owner");
  }
  if (error) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file's folder does not allow writing, so the pet file cannot be "
                  "replaced; allow writing to the folder and try again");
  }
  const std::error_code keeps = system::CheckRightsCanBeKept(target, status, user);
  if (keeps == std::errc::operation_not_supported) {
    const std::string owner = system::UserName(status.Rights.Owner);
    throw Refusal(std::errc::operation_not_supported, path,
                  "the pet file belongs to " + owner +
                      ", and a rescue by you would take it from them or its group: the new file "
                      "would be yours, and this file system has no access lists to give them "
                      "their rights back; rescue it as " +
                      owner);
  }
  if (keeps) throw IoFailure(keeps, path, "check whether the pet file's access list can be kept");
}

}  // namespace

void RefuseMarkedReadOnly(const std::string& path) {
  throw Refusal(std::errc::permission_denied, path,
                "the pet file is marked read-only; " + std::string(system::ClearReadOnlyAdvice()) +
                    " and try again");
}

FileStatus ExamineForWriting(const std::string& path, std::string& target,
                             FolderFlushBatch* batch) {
  FileStatus status = StatusOfPetFile(path);
  CheckReplaceable(path, status, target, batch);
  return status;
}

FileHandle::~FileHandle() { Abandon(); }

void FileHandle::Check(std::error_code error, const char* action, const char* consequence) const {
  ThrowIfFailed(error, displayPath_, action, consequence);
}

const FileStatus& FileHandle::OpenExisting(const std::string& path, Access access,
                                           FolderFlushBatch* batch) {
  Abandon();
  displayPath_ = path;
  target_.clear();
  const bool rescue = access == Access::ReadWrite;
  // One open, read-only and without waiting, then a look at what it opened:
  // nothing is written through it, so even a pipe or device there is only
  // refused. A link, or a system that cannot, takes the look first.
  const bool plain = !system::OpenPlainFile(path, file_, opened_);
  if (!plain) {
    const FileStatus examined =
        rescue ? ExamineForWriting(path, target_, batch) : StatusOfPetFile(path);
    const std::error_code error = system::OpenFile(path, access, file_, opened_);
    if (rescue && system::IsFileInUse(error)) throw HeldOpenByAnotherProgram(path);
    Check(error, "open the pet file");
    opened_.IsLink = examined.IsLink;
    opened_.Rights.Flags = examined.Rights.Flags;
    // Something else took the file's place between the look and the open.
    if (opened_.Kind != FileKind::Regular || !(opened_.Identity == examined.Identity)) {
      Abandon();
      throw Refusal(std::errc::device_or_resource_busy, path,
                    "the pet file was replaced while it was being opened; try again");
    }
  }
  try {
    if (plain) RefuseIfNoPetFile(path, opened_);
    if (!rescue) {
      target_ = FileLeadTo(path, opened_.IsLink);
      return opened_;
    }
    if (plain) CheckReplaceable(path, opened_, target_, batch, file_);
    // Before the first byte is read, so that what the load reads is what
    // stays there while the guard holds.
    const std::error_code error = RunSaveStep(
        SaveStep::GuardAgainstWriters, [this] { return system::GuardAgainstWriters(file_); });
    if (error == std::errc::resource_unavailable_try_again) throw HeldOpenForWriting(path);
    // Without a guard (neither a lease nor a watch on the file's writes could
    // be had), the save's change check reads the pet file again instead.
    guarded_ = !error;
  } catch (...) {
    Abandon();
    throw;
  }
  return opened_;
}

bool FileHandle::CreateTemporary(const std::string& name, const std::string& displayPath,
                                 std::uint32_t startMode) {
  Abandon();
  displayPath_ = displayPath;
  const std::error_code error = RunSaveStep(SaveStep::CreateTemporary, [&] {
    return system::CreateTemporary(name, startMode, file_, opened_);
  });
  if (error == std::errc::file_exists) return false;
  Check(error, "create a temporary file in the pet file's folder");
  return true;
}

std::int32_t FileHandle::Read(std::uint8_t* buffer, std::int32_t count) {
  std::int32_t done = 0;
  Check(system::Read(file_, buffer, count, done), "read the pet file");
  return done;
}

void FileHandle::Write(const std::uint8_t* buffer, std::int32_t count) {
  while (count > 0) {
    std::int32_t done = 0;
    Check(RunSaveStep(SaveStep::WriteBlock,
                      [&] { return system::Write(file_, buffer, count, done); }),
          "write the new copy of the pet", PetAsItWas);
    if (done <= 0) {
      throw IoFailure(std::make_error_code(std::errc::io_error), displayPath_,
                      "write the whole new copy of the pet (the system took no more of it)",
                      PetAsItWas);
    }
    buffer += done;
    count -= done;
  }
}

void FileHandle::CopyMetadata(const system::Metadata& pet, const std::string& folder,
                              FolderFlushBatch* batch) {
  // What the new file has is known since its creation.
  system::CopyOutcome outcome;
  outcome.Now = opened_.Rights;
  outcome.MayHaveInheritedList = FolderPassesOnAccessList(batch, folder);
  Check(system::CopyOwner(file_, pet, outcome), "give the new pet file its owner");
  Check(system::CopyAttributes(file_, pet), "give the new pet file its extended attributes");
  Check(system::CopyAccessList(file_, pet, outcome), "give the new pet file its access list");
  Check(system::CopyMode(file_, pet, outcome), "give the new pet file its permissions");
  Check(system::CopyFlags(file_, pet, FolderPassesOnFlags(batch, folder)),
        "give the new pet file its flags");
}

void FileHandle::SyncToDisk() {
  // A full disk may show only now (delayed allocation, network and FUSE
  // file systems).
  Check(RunSaveStep(SaveStep::SyncToDisk, [this] { return system::FlushToDisk(file_); }),
        "flush the new copy of the pet to disk", PetAsItWas);
}

FileStatus FileHandle::WrittenStatus(std::int64_t size) const {
  FileStatus status = opened_;
  status.Size = size;
  return status;
}

void FileHandle::Close() { Check(system::Close(Release()), "close the pet file"); }

void FileHandle::Abandon() noexcept {
  system::Close(Release());
  guarded_ = false;
}

system::NativeFile FileHandle::Release() noexcept {
  const system::NativeFile file = file_;
  file_ = system::NoFile;
  return file;
}

}  // namespace pet
