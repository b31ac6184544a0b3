#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace pet {

enum class Access { ReadWrite, ReadOnly };

// The file services the pet image needs, over POSIX descriptors: standard
// C++ streams cannot flush to disk, create a file exclusively or keep a
// file's owner. Every call is checked and a failure throws PetFileError
// naming the pet file the user chose (the display path), not a temporary.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Opens an existing regular file. Never blocks on a pipe or device.
  void OpenExisting(const std::string& path, Access access);

  // Creates a new file with a unique name that starts with namePrefix (a
  // full path), exclusively, and returns that name.
  std::string CreateUnique(const std::string& namePrefix, const std::string& displayPath);

  // Reads up to count bytes; fewer at the end of the file.
  std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
  // Writes all count bytes; a short write is a failure (the disk is full).
  void Write(const std::uint8_t* buffer, std::int32_t count);
  bool AtEnd();
  std::int64_t Length();
  // The open file's status: its identity, size and modification time.
  struct stat Status();
  // Gives the file the permission bits, and where allowed the owner, of
  // another file's status.
  void CopyModeAndOwner(const struct stat& original);
  void SetMode(mode_t mode);
  void SyncToDisk();
  void Close();
  // Closes without checking, for unwinding after a failure.
  void Abandon() noexcept;

  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
  std::string displayPath_;
};

}  // namespace pet
