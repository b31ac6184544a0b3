#pragma once

#include <cstdint>
#include <string>

#include "pet/system/file_calls.h"

namespace pet {

class FolderFlushBatch;
namespace system {
struct Metadata;
}

using system::Access;

// The pet file (or the save's temporary) as the load and the save see it:
// every failure thrown as PetFileError naming the pet file, never a
// temporary.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Opens the existing regular file at path read-only, refusing anything
  // else before it is read or waited on. ReadWrite (a rescue) adds the
  // refusals of ExamineForWriting and of a file open for writing elsewhere,
  // and guards it against writers where the system can.
  const system::FileStatus& OpenExisting(const std::string& path, Access access,
                                         FolderFlushBatch* batch);
  // Whether OpenExisting put a guard on the file it opened.
  bool Guarded() const { return guarded_; }
  // The file the path led to, its link followed.
  const std::string& Target() const { return target_; }

  // Creates the save's held temporary at name (startMode: see
  // system::ModeToStartWith); false when something is there.
  bool CreateTemporary(const std::string& name, const std::string& displayPath,
                       std::uint32_t startMode);

  // 0 at the end of the file.
  std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
  // Writes all count bytes, the rest again after a short write.
  void Write(const std::uint8_t* buffer, std::int32_t count);
  // Gives the file what it keeps of the pet (pet/system/file_metadata.h);
  // batch (or null) answers what the folder passes on.
  void CopyMetadata(const system::Metadata& pet, const std::string& folder,
                    FolderFlushBatch* batch);
  void SyncToDisk();
  // The temporary's status from its creation, with size.
  system::FileStatus WrittenStatus(std::int64_t size) const;
  void Close();
  // Closes without checking, for unwinding after a failure.
  void Abandon() noexcept;

  bool IsOpen() const { return file_ != system::NoFile; }
  system::NativeFile Native() const { return file_; }
  // Gives up the open file to the caller, who closes it.
  system::NativeFile Release() noexcept;

 private:
  void Check(std::error_code error, const char* action, const char* consequence = "") const;

  system::NativeFile file_ = system::NoFile;
  system::FileStatus opened_;
  bool guarded_ = false;
  std::string displayPath_;
  std::string target_;
};

// The pet file open during a load or a save, process-wide like PetImage.
extern FileHandle PetFile;

// The refusals of a pet file to be replaced (docs/promises.md): marked
// read-only, immutable or append-only, not writable by this user, in a
// folder that does not let this user replace it, or someone else's whose
// owner or group a new file would lock out. Returns its status; target:
// the file path leads to.
system::FileStatus ExamineForWriting(const std::string& path, std::string& target,
                                     FolderFlushBatch* batch);

[[noreturn]] void RefuseMarkedReadOnly(const std::string& path);

}  // namespace pet
