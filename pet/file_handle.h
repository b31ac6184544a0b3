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

// The pet file as the load and the save see it: the system calls of
// pet/system/file_calls.h with their refusals and messages. Every call is
// checked, and a failure throws PetFileError naming the pet file the user
// chose (the display path), never a temporary.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Opens the existing regular file at path, for reading only: its kind is
  // checked on what was opened (opened without waiting, and without
  // following a link in the common case) or, for a link, learnt first and
  // checked again, so that nothing else (a folder, a device, a pipe) is
  // ever read or waited on. For Access::ReadWrite (a rescue) also refuses
  // what ExamineForWriting refuses and a file another program has open for
  // writing, and guards the file against writers while it stays open
  // (system::GuardAgainstWriters) where the system can; batch, null or the
  // load's, answers the folder's checks. Returns the status of the file
  // opened.
  const system::FileStatus& OpenExisting(const std::string& path, Access access,
                                         FolderFlushBatch* batch);
  // Whether OpenExisting put a guard on the file it opened.
  bool Guarded() const { return guarded_; }
  // The file OpenExisting opened, its links followed; the path itself when
  // it is no link, empty when the link was not resolved (read-only opens).
  const std::string& Target() const { return target_; }

  // Creates the held temporary of a save at name, with the mode bits
  // startMode (see system::ModeToStartWith), clearing an abandoned one out
  // of the way; refuses when a running save holds it or when something
  // that is no file is at name.
  void CreateTemporary(const std::string& name, const std::string& displayPath,
                       std::uint32_t startMode);

  // One read of up to count bytes; 0 at the end of the file.
  std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
  // Writes all count bytes; after a short write the rest is written again,
  // so that a failure carries the system's own reason.
  void Write(const std::uint8_t* buffer, std::int32_t count);
  // Gives the file what it takes over from the pet file, pet (see
  // pet/system/file_metadata.h); batch, null or the load's, answers whether
  // the pet's folder passes an access list or flags on.
  void CopyMetadata(const system::Metadata& pet, const std::string& folder,
                    FolderFlushBatch* batch);
  void SyncToDisk();
  // The status of the temporary once size bytes are written: the one its
  // creation found, with that size (its permissions are the pet's by then).
  system::FileStatus WrittenStatus(std::int64_t size) const;
  void Close();
  // Closes without checking, for unwinding after a failure.
  void Abandon() noexcept;

  bool IsOpen() const { return file_ != system::NoFile; }
  system::NativeFile Native() const { return file_; }
  // Gives up the open file to the caller, who closes it.
  system::NativeFile Release() noexcept;

 private:
  void Check(const std::error_code& error, const char* action) const;

  void GuardAgainstWriters(const std::string& path);

  system::NativeFile file_ = system::NoFile;
  system::FileStatus opened_;
  bool guarded_ = false;
  std::string displayPath_;
  std::string target_;
};

// The pet file open during a load or a save, process-wide like PetImage and
// used the same way: one rescue at a time. Internal to the pet file core.
extern FileHandle PetFile;

// The checks of a pet file that is to be replaced, by the load of a rescue
// and by a save of a file not loaded: examines path and returns its status,
// with target set to the file the path finally names. Refuses a file marked
// read-only, immutable or append-only, one this user may not write, one
// the folder does not let this user replace (no write permission, a
// read-only file system, a sticky folder and someone else's file), and
// someone else's file whose owner or group a new file written by this
// user would lock out. The folder's checks go through batch, null or the
// load's. Throws PetFileError.
system::FileStatus ExamineForWriting(const std::string& path, std::string& target,
                                     FolderFlushBatch* batch);

// Looks once at the temporary's name of a pet (name) and removes a temporary
// abandoned there by a killed save (one marked as a save's unfinished copy,
// see system::CreateTemporary). Throws PetFileError naming the file when
// it cannot be removed; displayPath is the pet file. owner is set to the
// owner of another user's file found there.
system::AtTemporaryName ClearLeftover(const std::string& name, const std::string& displayPath,
                                      std::uint32_t& owner);

// Refuses what was found at the temporary's name (name) of the pet at
// displayPath that a save may not clear: another user's file (owner's), a
// file that is no save's unfinished copy (perhaps the game's save), or
// something that is no file. Returns for anything else.
void RefuseWhatStaysInTheWay(system::AtTemporaryName found, std::uint32_t owner,
                             const std::string& name, const std::string& displayPath);

// For a rescue that writes nothing: names a file at the temporary's name
// that ClearLeftover found to be no save's unfinished copy (and kept), with
// what to do; returns for anything else.
void RefuseToKeep(system::AtTemporaryName found, const std::string& name,
                  const std::string& displayPath);

[[noreturn]] void RefuseMarkedReadOnly(const std::string& path);

}  // namespace pet
