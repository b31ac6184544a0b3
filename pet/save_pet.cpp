// The safe save, in the order it runs. Each step names the promise of the
// README's "What Pellorin promises about your pet file" that it keeps.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/folder_batch_steps.h"
#include "pet/interrupt_cleanup.h"
#include "pet/loaded_file.h"
#include "pet/other_writers.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/system/error_text.h"
#include "pet/system/fault_seam.h"
#include "pet/system/file_metadata.h"
#include "pet/system/interrupts.h"
#include "pet/temporary_name.h"

namespace pet {

namespace {

// However a save ends, it lets go of the pet file the load kept open, so
// that a program waiting to write it goes on.
class ReleaseLoadedFileAtEnd {
 public:
  explicit ReleaseLoadedFileAtEnd(LoadedPet& loaded) : loaded_(loaded) {}
  ReleaseLoadedFileAtEnd(const ReleaseLoadedFileAtEnd&) = delete;
  ReleaseLoadedFileAtEnd& operator=(const ReleaseLoadedFileAtEnd&) = delete;
  ~ReleaseLoadedFileAtEnd() { ReleaseLoadedFile(loaded_); }

 private:
  LoadedPet& loaded_;
};

// What putting the new pet in place found at the pet file's name.
enum class Replaced {
  TheFileLoaded,  // the new pet is in its place
  AnotherFile,    // a file saved there by rename just before: exchanged back
};

// The pet's temporary, open in PetFile and held there from its creation
// until it has replaced the pet file. An interrupt removes it too, through
// the name noted for the clean-up.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, const std::string& path, LoadedPet& loaded,
                std::uint32_t startMode)
      : name_(TemporaryNameFor(target)), path_(path), loaded_(loaded) {
    // A signal between the file's creation and its noting would leave it.
    system::InterruptsHeld held;
    PetFile.CreateTemporary(name_, path, startMode);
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

  // Puts the temporary in place of the pet file, save.Target. Where the
  // file system can, the two are exchanged, and what the exchange hands
  // back must be the file loaded (IsLoadedFile): else the two are exchanged
  // back, and AnotherFile is returned. report is set to what is to be told
  // once the save is done, though the new pet is in place. The temporary is
  // still held meanwhile: once closed, another run could take it for
  // abandoned.
  Replaced Replace(const SaveTarget& save, std::optional<PetFileError>& report) {
    system::InterruptsHeld held;
    std::error_code error = RunSaveStep(
        SaveStep::Exchange, [&] { return system::ExchangeWithTemporary(name_, save.Target); });
    if (error == std::errc::not_supported) return RenameOver(save);
    if (error) {
      // A pet file removed since the load is not brought back.
      system::FileStatus there;
      if (error == std::errc::no_such_file_or_directory &&
          system::Examine(save.Target, there) == std::errc::no_such_file_or_directory) {
        throw ChangedMeanwhile(path_);
      }
      throw IoFailure(error, path_, "replace the pet file");
    }
    // The temporary's name holds what was the pet file. A program whose
    // open for writing waits on the guard opened the file the name gave it
    // then: that file goes back too.
    system::FileStatus handedBack;
    error =
        RunSaveStep(SaveStep::CheckReplaced, [&] { return system::Examine(name_, handedBack); });
    if (error || (save.Loaded && !IsLoadedFile(loaded_, handedBack))) {
      ExchangeBack(save.Target);
      if (error) throw IoFailure(error, path_, "check which file the rescued pet replaced");
      return Replaced::AnotherFile;
    }
    Forget();
    // The old pet; its other names, if any, keep it.
    error = RunSaveStep(SaveStep::RemoveReplaced, [&] { return system::RemoveFile(name_); });
    // An open for writing that reached the old pet just as it was replaced
    // now writes to a file without a name.
    if (save.Loaded && OpenedForWritingSinceLoad(loaded_)) {
      report = OpenedForWritingAsReplaced(path_);
    } else if (error) {
      report = IoFailure(error, path_, "remove " + name_ + ", the pet file as it was before",
                         "the rescued pet is in place; remove " + name_ + " by hand");
    }
    ReleaseLoadedFile(loaded_);
    return Replaced::TheFileLoaded;
  }

 private:
  // Where files cannot be exchanged: a rename over the pet file. A pet the
  // load still guards is checked just before; a save by the game between
  // the check and the rename is not seen.
  Replaced RenameOver(const SaveTarget& save) {
    if (save.Loaded && loaded_.Guarded) {
      system::FileStatus now;
      const std::error_code error =
          RunSaveStep(SaveStep::CheckUnchanged, [&] { return system::Examine(save.Target, now); });
      if (error || !IsLoadedFile(loaded_, now)) return Replaced::AnotherFile;
    }
    const std::error_code error = RunSaveStep(SaveStep::Rename, [&] {
      return system::ReplaceWithTemporary(PetFile.Native(), name_, save.Target);
    });
    if (error) throw IoFailure(error, path_, "replace the pet file");
    Forget();
    return Replaced::TheFileLoaded;
  }

  // Swaps back what the exchange swapped.
  void ExchangeBack(const std::string& target) {
    const std::error_code error = RunSaveStep(
        SaveStep::ExchangeBack, [&] { return system::ExchangeWithTemporary(name_, target); });
    if (!error) return;
    // The other file stays at the temporary's name: never removed as the
    // temporary.
    Forget();
    throw FailedAfterReplace(IoFailure(
        error, path_, "put back the pet file that changed as it was being replaced",
        name_ + " now holds it, and the pet file the rescued pet: close the game, then move " +
            name_ + " back in place of the pet file by hand"));
  }

  // The temporary is the pet file, or the other file is at its name: an
  // interrupt or a failure must not remove it.
  void Forget() {
    system::ForgetTemporaryFile();
    created_ = false;
  }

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
      std::uint32_t owner = 0;
      error = RunSaveStep(SaveStep::ClearLeftover,
                          [&] { return system::ClearAbandoned(name_, found, owner); });
    }
    system::ForgetTemporaryFile();
    return error;
  }

  std::string name_;
  const std::string& path_;
  LoadedPet& loaded_;
  bool created_ = false;
};

void WritePetImage() {
  for (std::int32_t position = 0; position < PetImage.Size; position += BlockSize) {
    const std::int32_t count = std::min(BlockSize, PetImage.Size - position);
    std::memcpy(Block, PetImage.Data + position, static_cast<std::size_t>(count));
    PetFile.Write(Block, count);
  }
}

// The pet file had other names (hard links): they keep the old pet.
PetFileError OtherNamesKeepTheOldPet(const std::string& path, std::uint32_t links) {
  const std::uint32_t others = links - 1;
  return Refusal(
      std::errc::too_many_links, path,
      "the rescued pet is in place under this name, but the pet file had " +
          (others == 1 ? std::string("1 other name (a hard link), which keeps")
                       : std::to_string(others) + " other names (hard links), which keep") +
          " the pet as it was before the rescue");
}

}  // namespace

void SavePet(const std::string& path) { SavePet(path, LastLoadedPet()); }

void SavePet(const std::string& path, LoadedPet& loaded) {
  // The file the path names, its links followed ("a symbolic link stays a
  // link"); a file not loaded gets the refusals of a load for writing.
  const SaveTarget save = TargetOfSave(loaded, path);
  ReleaseLoadedFileAtEnd release(loaded);

  // What the new file takes over from the pet, read first so that the file
  // can start with the pet's mode bits where they grant nobody more; the
  // new file is the saver's own.
  const std::uint32_t saver = EffectiveUser(loaded.Batch);
  system::Metadata metadata;
  if (const std::error_code error =
          system::ReadMetadata(save.Target, save.LoadedFile, save.Rights, saver, metadata)) {
    throw IoFailure(error, path, "read the pet file's permissions");
  }

  // A held temporary beside the pet, a leftover of a killed save cleared
  // first ("no litter"; a second save at the same moment is told to wait).
  TemporaryFile temporary(save.Target, path, loaded, system::ModeToStartWith(metadata, saver));
  system::FileStatus written;
  std::optional<PetFileError> report;
  // Another rescue that saved these very bytes meanwhile did this save's
  // work.
  const auto doneAlready = [&](system::FileStatus now) {
    temporary.Discard();
    now.Rights = save.Rights;
    RememberLoadedFile(loaded, path, save.Target, now);
  };
  try {
    // Every byte, then the pet's permissions (a write clears the set-id
    // bits), then all of it on disk before anything replaces the pet ("old
    // or new, never half").
    WritePetImage();
    PetFile.CopyMetadata(metadata, save.Target, loaded.Batch);
    PetFile.SyncToDisk();
    written = PetFile.WrittenStatus(PetImage.Size);
    written.Rights = save.Rights;

    // The pet is still the file loaded with the bytes loaded, whatever its
    // times say ("the game's save wins"): a pet the load guards is checked
    // as the exchange hands it back; one without a guard (someone else's,
    // or on a file system without leases) is read again now, and on Windows
    // it is checked while it is still held.
    system::FileStatus now;
    if (save.Loaded && (!save.Guarded || !system::ReplacesFilesHeldOpen) &&
        CheckUnchangedSinceLoad(loaded, path, save.Target, now) == PetOnDisk::AlreadySaved) {
      return doneAlready(now);
    }

    // One step puts the new pet in place; Windows renames over no open file.
    if (!system::ReplacesFilesHeldOpen) ReleaseLoadedFile(loaded);
    if (temporary.Replace(save, report) == Replaced::AnotherFile) {
      // Saved over meanwhile: the game's save stays, unless it is this very
      // pet (another rescue's).
      if (CheckUnchangedSinceLoad(loaded, path, save.Target, now) == PetOnDisk::AlreadySaved) {
        return doneAlready(now);
      }
      throw ChangedMeanwhile(path);
    }
  } catch (const FailedAfterReplace&) {
    throw;  // the temporary is the pet file now
  } catch (const PetFileError& failure) {
    temporary.DiscardAfter(failure);
  }

  // The pet file is replaced by now, its bytes on disk: a failure to close
  // the temporary's handle is no failed save.
  const system::NativeFile file = PetFile.Release();
  RunSaveStep(SaveStep::Close, [file] { return system::Close(file); });
  // The file now on disk is the one a further save may replace.
  RememberLoadedFile(loaded, path, save.Target, written);

  // The folder's entry made durable, now or at the end of a batch of
  // rescues. The disk refusing it means the rename may not survive a crash:
  // said so.
  try {
    FlushFolderOfReplaced(loaded.Batch, path, save.Target);
  } catch (const PetFileError& failure) {
    throw FailedAfterReplace(failure);
  }
  if (report) throw FailedAfterReplace(*report);
  if (save.Links > 1) throw FailedAfterReplace(OtherNamesKeepTheOldPet(path, save.Links));
}

void CheckSaveCanStart(const std::string& path) { CheckSaveCanStart(path, LastLoadedPet()); }

void CheckSaveCanStart(const std::string& path, LoadedPet& loaded) {
  // Nothing is saved: the rescue ends here, and the pet is let go.
  ReleaseLoadedFileAtEnd release(loaded);
  const std::string target = TargetOfSave(loaded, path).Target;
  const std::string name = TemporaryNameFor(target);
  system::AtTemporaryName found = system::AtTemporaryName::Nothing;
  std::uint32_t owner = 0;
  if (const std::error_code error =
          system::LookAtTemporaryName(name, FolderOf(target), found, owner)) {
    throw IoFailure(error, path, "look at " + name + ", where the save writes the pet");
  }
  // A killed save's leftover, which a save clears, and a running save's,
  // which ends, are no refusal; what a save may not clear is.
  RefuseWhatStaysInTheWay(found, owner, name, path);
}

void ReleaseLoadedPet() { ReleaseLoadedPet(LastLoadedPet()); }

void ReleaseLoadedPet(LoadedPet& loaded) { ReleaseLoadedFile(loaded); }

void RemoveTemporaryOnInterrupt() { system::RemoveTemporaryOnInterrupt(); }

void ClearAbandonedTemporary(const std::string& path) {
  ClearAbandonedTemporary(path, LastLoadedPet());
}

void ClearAbandonedTemporary(const std::string& path, LoadedPet& loaded) {
  // Nothing is to be saved: the rescue ends here.
  ReleaseLoadedFile(loaded);
  // Another user's file at the name is theirs to remove.
  std::uint32_t owner = 0;
  ClearLeftover(TemporaryNameFor(TargetOfSave(loaded, path).Target), path, owner);
}

}  // namespace pet
