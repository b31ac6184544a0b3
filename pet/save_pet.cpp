// The safe save, in the order it runs. Each step names the promise of the
// README's "What Pellorin promises about your pet file" that it keeps.
#include <algorithm>
#include <cstring>
#include <string>

#include "pet/fault_seam.h"
#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/folder_batch_steps.h"
#include "pet/loaded_file.h"
#include "pet/pet_error.h"
#include "pet/pet_file.h"
#include "pet/pet_image.h"
#include "pet/system/error_text.h"
#include "pet/system/interrupts.h"
#include "pet/temporary_name.h"

namespace pet {

namespace {

// The pet's temporary, open in PetFile and held there from its creation
// until it has replaced the pet file. An interrupt removes it too, through
// the name noted for the clean-up.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, const std::string& path)
      : name_(TemporaryNameFor(target)), path_(path) {
    // A signal between the file's creation and its noting would leave it.
    system::InterruptsHeld held;
    PetFile.CreateTemporary(name_, path);
    system::NoteTemporaryFile(name_);
    created_ = true;
  }
  // For unwinding from a failure that is no PetFileError: best effort.
  ~TemporaryFile() { Remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Removes the temporary after failure and throws failure again; a
  // temporary that cannot be removed is named in the message.
  [[noreturn]] void DiscardAfter(const PetFileError& failure) {
    if (const std::error_code error = Remove()) {
      throw PetFileError(
          failure.code(),
          std::string(failure.what()) + "; and " + name_ +
              ", the unfinished copy, could not be removed: " + system::ErrorText(error) +
              " (error " + std::to_string(error.value()) + "); remove it by hand");
    }
    throw failure;
  }

  // Removes the temporary of a save that has nothing left to do.
  void Discard() {
    if (const std::error_code error = Remove()) {
      throw IoFailure(error, path_, "remove " + name_ + ", the save's unfinished copy",
                      "remove it by hand");
    }
  }

  // Puts the temporary in place of target. It is still held meanwhile: once
  // closed, another run could take it for abandoned.
  void Replace(const std::string& target) {
    system::InterruptsHeld held;
    const std::error_code error = RunSaveStep(SaveStep::Rename, [&] {
      return system::ReplaceWithTemporary(PetFile.Native(), name_, target);
    });
    if (error) throw IoFailure(error, path_, "replace the pet file");
    system::ForgetTemporaryFile();
    created_ = false;
  }

 private:
  std::error_code Remove() noexcept {
    if (!created_) return {};
    created_ = false;
    // Forgotten with the file, so that a signal never removes a name that a
    // later save, here or in another run, has made anew.
    system::InterruptsHeld held;
    const system::NativeFile file = PetFile.Release();
    bool closed = false;
    std::error_code error = RunSaveStep(SaveStep::RemoveTemporary, [&] {
      closed = true;
      return system::RemoveTemporary(file, name_);
    });
    if (!closed) system::Close(file);
    if (error) {
      // Once more, closed now (a full disk may refuse to remove an open
      // file); the look locks it again first, so that a temporary another
      // run made meanwhile stays.
      system::AtTemporaryName found = system::AtTemporaryName::Nothing;
      error = RunSaveStep(SaveStep::ClearLeftover,
                          [&] { return system::ClearAbandoned(name_, found); });
    }
    system::ForgetTemporaryFile();
    return error;
  }

  std::string name_;
  const std::string& path_;
  bool created_ = false;
};

void WritePetImage() {
  for (std::int32_t position = 0; position < PetImage.Size; position += BlockSize) {
    const std::int32_t count = std::min(BlockSize, PetImage.Size - position);
    std::memcpy(Block, PetImage.Data + position, static_cast<std::size_t>(count));
    PetFile.Write(Block, count);
  }
}

}  // namespace

void SavePet(const std::string& path) {
  // The file the path names, its links followed ("a symbolic link stays a
  // link"); a file not loaded gets the refusals of a load for writing.
  const SaveTarget save = TargetOfSave(path);

  // A held temporary beside the pet, a leftover of a killed save cleared
  // first ("no litter"; a second save at the same moment is told to wait).
  TemporaryFile temporary(save.Target, path);
  system::FileStatus written;
  try {
    // Every byte, then the pet's permissions (a write clears the set-id
    // bits), then all of it on disk before anything replaces the pet ("old
    // or new, never half").
    WritePetImage();
    PetFile.CopyPermissions(save.Target, save.LoadedFile, save.Kept);
    PetFile.SyncToDisk();
    written = PetFile.WrittenStatus(PetImage.Size);
    written.Kept = save.Kept;

    // The pet still holds exactly the bytes loaded, whatever its times say
    // ("the game's save wins"). Another rescue that saved these very bytes
    // meanwhile did this save's work.
    if (save.Loaded) {
      system::FileStatus now;
      if (CheckUnchangedSinceLoad(path, save.Target, now) == PetOnDisk::AlreadySaved) {
        temporary.Discard();
        now.Kept = save.Kept;
        RememberLoadedFile(path, save.Target, now);
        return;
      }
    }

    // One rename puts the new pet in place.
    temporary.Replace(save.Target);
  } catch (const PetFileError& failure) {
    temporary.DiscardAfter(failure);
  }

  // The pet file is replaced by now, its bytes on disk: a failure to close
  // the temporary's handle is no failed save.
  const system::NativeFile file = PetFile.Release();
  RunSaveStep(SaveStep::Close, [file] { return system::Close(file); });
  // The file now on disk is the one a further save may replace.
  RememberLoadedFile(path, save.Target, written);

  // The folder's entry made durable, now or at the end of a batch of
  // rescues. The disk refusing it means the rename may not survive a crash:
  // said so.
  FlushFolderOfReplaced(path, save.Target);
}

void CheckSaveCanStart(const std::string& path) {
  const std::string name = TemporaryNameFor(TargetOfSave(path).Target);
  system::FileStatus found;
  const std::error_code error = system::Examine(name, found);
  if (error == std::errc::no_such_file_or_directory) return;
  if (error) throw IoFailure(error, path, "look at " + name + ", where the save writes the pet");
  // A plain file there is a killed save's leftover, which a save clears, or
  // a running save's, which ends; anything else stays in the save's way.
  if (found.IsLink || found.Kind != system::FileKind::Regular) RefuseInTheWay(name, path);
}

void ClearAbandonedTemporary(const std::string& path) {
  ClearLeftover(TemporaryNameFor(TargetOfSave(path).Target), path);
}

}  // namespace pet
