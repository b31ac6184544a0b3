#include <algorithm>
#include <cstring>
#include <string>

#include "pet/fault_seam.h"
#include "pet/file_path.h"
#include "pet/loaded_file.h"
#include "pet/pet_error.h"
#include "pet/pet_file.h"
#include "pet/pet_image.h"
#include "pet/temporary_name.h"

namespace pet {

namespace {

// The pet's temporary, open in PetFile and held there from its creation
// until it has replaced the pet file; removed on any failure. An interrupt
// removes it too, through the name noted for the clean-up.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, const std::string& path)
      : name_(TemporaryNameFor(target)) {
    // A signal between the file's creation and its noting would leave it.
    system::InterruptsHeld held;
    PetFile.CreateTemporary(name_, path);
    system::NoteTemporaryFile(name_);
    created_ = true;
  }
  ~TemporaryFile() {
    if (!created_) return;
    // Forgotten with the file, so that a signal never removes a name that a
    // later save, here or in another run, has made anew.
    system::InterruptsHeld held;
    system::RemoveTemporary(PetFile.Release(), name_);
    system::ForgetTemporaryFile();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Puts the temporary in place of target. It is still held meanwhile: once
  // closed, another run could take it for abandoned.
  void Replace(const std::string& target, const std::string& path) {
    system::InterruptsHeld held;
    const std::error_code error = RunStep(SaveStep::Rename, [&] {
      return system::ReplaceWithTemporary(PetFile.Native(), name_, target);
    });
    if (error) throw IoFailure(error, path, "replace the pet file");
    system::ForgetTemporaryFile();
    created_ = false;
  }

 private:
  std::string name_;
  bool created_ = false;
};

}  // namespace

void SavePet(const std::string& path) {
  const SaveTarget save = TargetOfSave(path);

  TemporaryFile temporary(save.Target, path);
  for (std::int32_t position = 0; position < PetImage.Size; position += BlockSize) {
    const std::int32_t count = std::min(BlockSize, PetImage.Size - position);
    std::memcpy(Block, PetImage.Data + position, static_cast<std::size_t>(count));
    PetFile.Write(Block, count);
  }
  // After the data: a write clears the set-id bits.
  PetFile.CopyPermissions(save.Target, save.Kept);
  PetFile.SyncToDisk();
  system::FileStatus written = PetFile.Status();
  written.Kept = save.Kept;

  // The game may have saved the pet while it was open here; its file wins.
  if (save.Loaded) CheckUnchangedSinceLoad(path, save.Target);
  temporary.Replace(save.Target, path);

  // The pet file is replaced by now, its bytes on disk: a failure to close
  // or to flush the folder's entry is not a failed save.
  const system::NativeFile file = PetFile.Release();
  RunStep(SaveStep::Close, [file] { return system::Close(file); });
  // The file now on disk is the one a further save may replace.
  RememberLoadedFile(path, save.Target, written);
  RunStep(SaveStep::SyncFolder, [&] { return system::SyncFolder(FolderOf(save.Target)); });
}

}  // namespace pet
