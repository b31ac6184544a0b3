// The safe save, top to bottom; each step names the promise of
// docs/promises.md that it keeps.
//
// Its states (system::SaveState, their one record, which the interrupt
// clean-up reads too): what a failure, an interrupt (a signal, Ctrl+C) or a
// kill (SIGKILL, a crash) leaves in each, and what a game's save arriving
// then meets. TMP is ".NAME~pellorin-save" beside the pet file.
//
//  NothingYet  Loaded: the pet file open, guarded where the system can (a
//              lease, else a watch on its writes). Failure, interrupt, kill:
//              nothing left; the guard goes with the file. The game: an open
//              for writing breaks a lease, a write a watch, a save by rename
//              gives the name another file; the save refuses each later
//              ("opened for writing", "changed").
//  Created     TMP made, held (locked) and marked as this save's unfinished
//              copy (an access time ahead of the clock that no write moves),
//              being written; then
//  Written     every byte and the pet's attributes in it; then
//  OnDisk      all of it flushed. Failure: the save removes TMP (naming one
//              it cannot remove). Interrupt: the clean-up removes it. Kill:
//              TMP stays, unlocked and marked (or empty); the next save or
//              rescue of the pet by TMP's owner removes it, anyone else's
//              names it as its owner's and leaves it (TMP is the pet owner's
//              once its owner is copied); the load refuses it as a pet. The
//              game: as in NothingYet.
//  Checked     The pet found unchanged (without a guard, by reading it
//              again), then TMP's mark taken off (the time of the save) so
//              that the pet file never carries it. As OnDisk, but a kill
//              once the mark is off leaves the whole new pet at TMP
//              unmarked, which the next run keeps and names as it would the
//              game's save. The game: where files are exchanged, the
//              exchange hands its save back and it is put back ("changed");
//              where not (FAT, exFAT, NTFS drives), the look at what was
//              moved aside finds it and puts it back ("changed"); on Windows
//              a save by rename until the rename is overwritten.
//  MovedAside  (FAT, exFAT, NTFS) ASIDE, ".NAME~pellorin-old", holds the pet
//              file and its name is free; interrupts held until InPlace or
//              back in Checked. The new pet then takes the free name, never
//              over a file: renamed (RENAME_NOREPLACE), linked (NTFS) or
//              copied (exFAT, FAT). A failure, or a pet file that is not the
//              one loaded, puts the pet file back (renamed, so that an open
//              waiting on the guard reaches it; without RENAME_NOREPLACE, a
//              save by rename in the instant before is replaced) and removes
//              TMP. Kill: no pet file; its next load puts ASIDE back (TMP is
//              kept and named, as in Checked); a kill during a copy leaves
//              part of the new pet at the name, and ASIDE, which the next
//              save names and does not touch. The game: a save by rename
//              takes the free name and stays ("changed"), and ASIDE goes as
//              its rename would have removed the pet; an open by name finds
//              no pet file; not seen: an in-place write into a copy being
//              made, nor, where the driver writes by name (fusefat), a save
//              by rename between the copy's creation and its one write,
//              which it overwrites.
//  Exchanged   TMP holds what was the pet file, the pet's name the new pet;
//              interrupts held until InPlace. Failure to remove the old pet:
//              it stays at TMP, named in the message. Kill: the old pet (or
//              a game's save by rename just before the exchange) stays at
//              TMP unmarked; the next rescue never removes it but names it
//              with what to do (look at it, move it in place of the pet file
//              or remove it). The game: an open that found the old pet
//              writes to a file then removed, and the save says so; a save
//              by rename meanwhile is at TMP and is exchanged back (Checked
//              again); a save in place into the new pet before that
//              exchange back comes to TMP with it: read back through the
//              held handle, a new pet with other bytes than written is kept
//              at TMP and named (NothingYet: TMP is no longer the save's).
//  InPlace     The new pet is the pet file; the folder is flushed now, or at
//              the end of a batch. Left to remove: where nothing exchanges,
//              ASIDE (and TMP after a link or a copy); ASIDE is kept and
//              named when the game opened the old pet for writing as it was
//              replaced, as what it writes lands there. Kill before ASIDE
//              is removed: the next save finds it in its way and names it.
//              Every failure still true here is told in one message.
#include "pet/save_pet.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/folder_batch_steps.h"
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

using system::AtTemporaryName;
using system::EnterSaveState;
using system::SaveState;

// A save cut short where files cannot be exchanged left the pet file, or
// what a game wrote to it as it was replaced, at the aside name.
PetFileError LeftAsideByAnotherRescue(const std::string& path, const std::string& aside) {
  return Refusal(std::errc::file_exists, path,
                 "the pet was not rescued: " + aside +
                     " holds the pet file as it was before a rescue that did not finish; check "
                     "the pet in the game: if it is as it should be, remove " +
                     aside + ", else move " + aside +
                     " back in place of the pet file; then rescue the pet again");
}

// What may be in a file at the temporary's name that no save left
// unfinished (an exchange brings the pet file there for a moment), and
// what to do with it.
constexpr char MayHold[] =
    "it may hold a save of the game's, or the pet from before or after an interrupted rescue";
constexpr char LookAtIt[] =
    "look at it, move it in place of the pet file if it holds the pet you want, or else remove "
    "it";

// system::ClearAbandoned at the temporary's name, naming it when that
// fails. owner: of another user's file found there.
AtTemporaryName ClearLeftover(const std::string& name, const std::string& displayPath,
                              std::uint32_t& owner) {
  AtTemporaryName found = AtTemporaryName::Nothing;
  ThrowIfFailed(RunSaveStep(SaveStep::ClearLeftover,
                            [&] { return system::ClearAbandoned(name, found, owner); }),
                displayPath, "remove " + name + ", an unfinished copy left by an interrupted save");
  return found;
}

// Refuses what a save may not clear at the temporary's name: another
// user's file (owner's), a file that is no save's unfinished copy (perhaps
// the game's save), or something that is no file.
void RefuseWhatStaysInTheWay(AtTemporaryName found, std::uint32_t owner, const std::string& name,
                             const std::string& displayPath) {
  const auto refuse = [&](const std::string& why) {
    throw Refusal(std::errc::file_exists, displayPath, "cannot be saved, because " + name + why);
  };
  if (found == AtTemporaryName::OthersFile || found == AtTemporaryName::OthersFileKeptOut) {
    // Never removed by a rescue, whoever runs it: a rescue of theirs may
    // still be writing it. What this user could do is what the folder says.
    const std::string user = system::UserName(owner);
    const std::string advice =
        found == AtTemporaryName::OthersFileKeptOut
            ? "in this folder only they, the folder's owner or an administrator may remove it: "
              "ask " +
                  user + " to remove it, then try again"
            : "ask " + user +
                  " whether it is still needed, remove it (or let them) if not, then try again";
    refuse(", a file of " + user +
           ", is in the way (perhaps left by a rescue of theirs, running or interrupted), and a "
           "rescue never removes another user's file; " +
           advice);
  }
  if (found == AtTemporaryName::NoUnfinishedCopy) {
    refuse(std::string(" is in the way, and no save left it unfinished: ") + MayHold +
           ", so it is kept; " + LookAtIt + ", then try again");
  }
  if (found == AtTemporaryName::NotAFile) {
    refuse(
        " is in the way: a folder, pipe, link or other thing that no save left there; move it "
        "away, then try again");
  }
}

// What putting the new pet in place found at the pet file's name.
enum class Replaced {
  TheFileLoaded,  // the new pet is in its place
  AnotherFile,    // a file saved there by rename just before: exchanged back
};

// The one owner of the save's temporary, open in PetFile from its creation
// until it has replaced the pet file, and of the save's state.
class Temporary {
 public:
  Temporary(const PetPath& path, std::uint32_t startMode, FolderFlushBatch* batch)
      : name_(TemporaryNameFor(path.File)), path_(path) {
    // A signal between the file's creation and its noting would leave it.
    system::InterruptsHeld held;
    try {
      // What is in the way is cleared when a killed save left it, and
      // creation tried again (a racing run may cost a round or two); a
      // running save's temporary, or anything else, ends the save.
      for (int round = 0; !PetFile.CreateTemporary(name_, path.Given, startMode); ++round) {
        std::uint32_t owner = 0;
        const AtTemporaryName found = ClearLeftover(name_, path.Given, owner);
        RefuseWhatStaysInTheWay(found, owner, name_, path.Given);
        if (found == AtTemporaryName::HeldBySave || round == 3) {
          throw Refusal(
              std::errc::device_or_resource_busy, path.Given,
              "another Pellorin is saving this pet right now; let it finish, then try again");
        }
      }
    } catch (const PetFileError&) {
      // What a batch noted of the folder turned out wrong, or may have.
      ForgetFolderAnswers(batch, path.Folder);
      throw;
    }
    system::EnterCreated(name_);
  }
  // For unwinding from a failure that is no PetFileError: best effort.
  ~Temporary() {
    Remove();
    EnterSaveState(SaveState::NothingYet);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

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

  // Another rescue that saved these very bytes meanwhile did this save's
  // work: the temporary goes, the file now there is the one saved.
  void DoneAlready(LoadRecord& loaded, const system::FileStatus& now) {
    ThrowIfFailed(Remove(), path_.Given, "remove " + name_ + ", the save's unfinished copy",
                  "remove it by hand");
    RememberSavedFile(loaded, now);
  }

  // Puts the temporary in place of the pet file, exchanged where the file
  // system can; what is still true once the new pet is in place goes to
  // told. The temporary is held meanwhile: once closed, another run could
  // take it for abandoned.
  Replaced Replace(LoadRecord& loaded, bool checkIt, ToldAfterReplace& told) {
    system::InterruptsHeld held;
    const std::string& target = path_.File;
    // The pet file never carries the mark of an unfinished copy.
    ThrowIfFailed(RunSaveStep(SaveStep::UnmarkTemporary,
                              [] { return system::UnmarkTemporary(PetFile.Native()); }),
                  path_.Given, "give the new pet file the time of its save",
                  "the pet file is as it was");
    const std::error_code error = RunSaveStep(
        SaveStep::Exchange, [&] { return system::ExchangeWithTemporary(name_, target); });
    if (error == std::errc::not_supported) return MoveAsideAndBringIn(loaded, checkIt, told);
    if (error) {
      // A pet file removed since the load is not brought back.
      system::FileStatus there;
      if (error == std::errc::no_such_file_or_directory &&
          system::Examine(target, there) == std::errc::no_such_file_or_directory) {
        throw ChangedMeanwhile(path_.Given);
      }
      throw IoFailure(error, path_.Given, "replace the pet file");
    }
    EnterSaveState(SaveState::Exchanged);
    // A program whose open for writing waits on the guard opened the file
    // the name gave it then: that file goes back too.
    if (!MovedTheFileLoaded(loaded, checkIt, name_)) return Replaced::AnotherFile;
    return RemoveOldPet(loaded, told, name_);
  }

 private:
  // Whether the file just moved from the pet's name to moved (the
  // temporary's name, or the aside name) is the file loaded; else it is
  // put back.
  bool MovedTheFileLoaded(const LoadRecord& loaded, bool checkIt, const std::string& moved) {
    system::FileStatus status;
    const std::error_code error =
        RunSaveStep(SaveStep::CheckReplaced, [&] { return system::Examine(moved, status); });
    if (!error && (!checkIt || IsLoadedFile(loaded, status))) return true;
    if (moved == name_) {
      ExchangeBack(loaded);
    } else {
      PutBack(moved);
    }
    ThrowIfFailed(error, path_.Given, "check which file the rescued pet replaced");
    return false;
  }

  // The end of a replace: the old pet at old removed (its other names, if
  // any, keep it); an open for writing that reached it just as it was
  // replaced now writes to a file without a name.
  Replaced RemoveOldPet(LoadRecord& loaded, ToldAfterReplace& told, const std::string& old) {
    const std::error_code error =
        RunSaveStep(SaveStep::RemoveReplaced, [&] { return system::RemoveFile(old); });
    EnterSaveState(SaveState::InPlace);
    TellIfNotRemoved(told, error, old, "the pet file as it was before");
    if (OpenedForWritingSinceLoad(loaded)) {
      told.Parts.push_back(OpenedForWritingAsReplaced(path_.Given));
    }
    ReleaseLoadedFile(loaded);
    return Replaced::TheFileLoaded;
  }

  // A file at name that could not be removed once the new pet is in place:
  // told, named with what it holds.
  void TellIfNotRemoved(ToldAfterReplace& told, const std::error_code& error,
                        const std::string& name, const char* holding) const {
    if (!error) return;
    told.Parts.push_back(IoFailure(error, path_.Given, "remove " + name + ", " + holding,
                                   "the rescued pet is in place; remove " + name + " by hand"));
  }

  // Where files cannot be exchanged (MovedAside in the table); Windows
  // renames over the pet file instead.
  Replaced MoveAsideAndBringIn(LoadRecord& loaded, bool checkIt, ToldAfterReplace& told) {
    const std::string aside = AsideNameFor(path_.File);
    const std::string& given = path_.Given;
    std::error_code error =
        RunSaveStep(SaveStep::MoveAside, [&] { return system::MoveToFreeName(path_.File, aside); });
    if (error == std::errc::not_supported) return RenameOver(loaded);
    if (error == std::errc::no_such_file_or_directory) throw ChangedMeanwhile(given);
    if (error == std::errc::file_exists) throw LeftAsideByAnotherRescue(given, aside);
    if (error) throw IoFailure(error, given, "move the pet file aside");
    EnterSaveState(SaveState::MovedAside);
    if (!MovedTheFileLoaded(loaded, checkIt, aside)) return Replaced::AnotherFile;
    bool temporaryStays = false;
    error = RunSaveStep(SaveStep::BringIn, [&] {
      return system::MoveWithoutReplacing(name_, path_.File, temporaryStays);
    });
    if (error == std::errc::file_exists) {
      // A save by rename took the free name: it stays, and the pet file it
      // replaced goes, as its rename would have removed it.
      EnterSaveState(SaveState::Checked);
      if (!OpenedForWritingSinceLoad(loaded)) {
        RunSaveStep(SaveStep::RemoveReplaced, [&] { return system::RemoveFile(aside); });
      }
      return Replaced::AnotherFile;
    }
    if (error) {
      PutBack(aside);
      throw IoFailure(error, given, "put the rescued pet in place of the pet file");
    }
    EnterSaveState(SaveState::InPlace);
    if (temporaryStays) {
      error = RunSaveStep(SaveStep::DropTemporaryName, [&] { return system::RemoveFile(name_); });
      TellIfNotRemoved(told, error, name_, "a copy of the rescued pet");
    }
    if (!OpenedForWritingSinceLoad(loaded)) return RemoveOldPet(loaded, told, aside);
    // Its open found the old pet: what it writes lands at the aside name.
    told.Parts.push_back(WroteAsThePetWasReplaced(given, aside));
    ReleaseLoadedFile(loaded);
    return Replaced::TheFileLoaded;
  }

  // Puts the pet file moved aside back at its name (see MovedAside in the
  // table); the temporary is the save's own again.
  void PutBack(const std::string& aside) {
    const std::error_code error =
        RunSaveStep(SaveStep::PutBack, [&] { return system::MoveToFreeName(aside, path_.File); });
    EnterSaveState(SaveState::Checked);
    if (error == std::errc::file_exists) throw ChangedMeanwhileAsideKept(path_.Given, aside);
    if (error) {
      throw IoFailure(error, path_.Given, "put the pet file back from " + aside,
                      aside +
                          " holds it, and the pet file's name may be free: close the game, "
                          "then move " +
                          aside + " back in place of the pet file by hand");
    }
  }

  // Windows: a rename over the pet file. A pet the load still guards is
  // checked just before; a save by the game between the check and the
  // rename is not seen.
  Replaced RenameOver(const LoadRecord& loaded) {
    if (loaded.Guarded) {
      system::FileStatus now;
      const std::error_code error =
          RunSaveStep(SaveStep::CheckUnchanged, [&] { return system::Examine(path_.File, now); });
      if (error || !IsLoadedFile(loaded, now)) return Replaced::AnotherFile;
    }
    const std::error_code error = RunSaveStep(SaveStep::Rename, [&] {
      return system::ReplaceWithTemporary(PetFile.Native(), name_, path_.File);
    });
    if (error) throw IoFailure(error, path_.Given, "replace the pet file");
    EnterSaveState(SaveState::InPlace);
    return Replaced::TheFileLoaded;
  }

  // Swaps back what the exchange swapped (Exchanged in the table); where
  // that fails, the other file stays at the temporary's name, never to be
  // removed as the temporary.
  void ExchangeBack(const LoadRecord& loaded) {
    const std::error_code error = RunSaveStep(
        SaveStep::ExchangeBack, [&] { return system::ExchangeWithTemporary(name_, path_.File); });
    if (!error) {
      // Read back through the handle; what cannot be read is kept.
      if (HoldsPetImage(loaded, PetFile.Native())) {
        EnterSaveState(SaveState::Checked);
        return;
      }
      system::Close(PetFile.Release());
      EnterSaveState(SaveState::NothingYet);
      throw SavedTwiceMeanwhile(path_.Given, name_);
    }
    throw FailedAfterReplace(IoFailure(
        error, path_.Given, "put back the pet file that changed as it was being replaced",
        name_ + " now holds it, and the pet file the rescued pet: close the game, then move " +
            name_ + " back in place of the pet file by hand"));
  }

  // Removes the temporary where it is still the save's own.
  std::error_code Remove() noexcept {
    if (!system::OwnsTemporary(system::CurrentSaveState())) return {};
    // Given up with the file, so that a signal never removes a name that a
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
      AtTemporaryName found = AtTemporaryName::Nothing;
      std::uint32_t owner = 0;
      error = RunSaveStep(SaveStep::ClearLeftover, [&] {
        return system::ClearAbandoned(name_, found, owner, system::Clearing::SavesOwn);
      });
    }
    EnterSaveState(SaveState::NothingYet);
    return error;
  }

  std::string name_;
  const PetPath& path_;
};

struct ReleaseLoadedFileAtEnd {
  LoadRecord& Loaded;
  ~ReleaseLoadedFileAtEnd() { ReleaseLoadedFile(Loaded); }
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

// The save of PetImage over loaded's pet file. checkIt: the record is of
// the file loaded, whose changes since are looked for; else it is of a
// file examined just now (and unguarded), which is replaced as it is.
void Save(LoadRecord& loaded, bool checkIt) {
  ReleaseLoadedFileAtEnd release{loaded};
  const PetPath& path = loaded.Path;
  const std::string& given = path.Given;

  // What the new file takes over from the pet, read first so that the file
  // can start with the pet's mode bits where they grant nobody more; the
  // new file is the saver's own.
  const std::uint32_t saver = EffectiveUser(loaded.Batch);
  system::Metadata metadata;
  ThrowIfFailed(system::ReadMetadata(path.File, loaded.Status.Rights, saver, metadata), given,
                "read the pet file's permissions");

  // Created: a held temporary beside the pet, a leftover of a killed save
  // cleared first ("no litter"; a second save at the same moment is told
  // to wait).
  Temporary temporary(path, system::ModeToStartWith(metadata, saver), loaded.Batch);
  const std::uint32_t links = loaded.Status.Links;
  system::FileStatus written;
  ToldAfterReplace told;
  try {
    // Written, then OnDisk: every byte, then the pet's permissions (a write
    // clears the set-id bits), then all of it on disk before anything
    // replaces the pet ("old or new, never half").
    WritePetImage();
    PetFile.CopyMetadata(metadata, path.Folder, loaded.Batch);
    EnterSaveState(SaveState::Written);
    PetFile.SyncToDisk();
    EnterSaveState(SaveState::OnDisk);
    written = PetFile.WrittenStatus(PetImage.Size);

    // Checked: the pet is still the file loaded with the bytes loaded,
    // whatever its times say ("the game's save wins"): a pet the load
    // guards is checked as the exchange hands it back; one without a guard
    // (someone else's, or on a file system without leases) is read again
    // now, and on Windows it is checked while it is still held.
    system::FileStatus now;
    if (checkIt && (!loaded.Guarded || !system::ReplacesFilesHeldOpen) &&
        CheckUnchangedSinceLoad(loaded, now) == PetOnDisk::AlreadySaved) {
      return temporary.DoneAlready(loaded, now);
    }
    EnterSaveState(SaveState::Checked);

    // Exchanged, then InPlace: one step puts the new pet in place; Windows
    // renames over no open file.
    if (!system::ReplacesFilesHeldOpen) ReleaseLoadedFile(loaded);
    if (temporary.Replace(loaded, checkIt, told) == Replaced::AnotherFile) {
      // Saved over meanwhile: the game's save stays, unless it is this very
      // pet (another rescue's).
      if (CheckUnchangedSinceLoad(loaded, now) == PetOnDisk::AlreadySaved) {
        return temporary.DoneAlready(loaded, now);
      }
      throw ChangedMeanwhile(given);
    }
  } catch (const FailedAfterReplace&) {
    throw;  // the temporary is the pet file now
  } catch (const PetFileError& failure) {
    temporary.DiscardAfter(failure);
  }

  // InPlace: the pet file is replaced, its bytes on disk; a failure to
  // close the temporary's handle is no failed save.
  const system::NativeFile file = PetFile.Release();
  RunSaveStep(SaveStep::Close, [file] { return system::Close(file); });
  // The file now on disk is the one a further save of this pet replaces.
  RememberSavedFile(loaded, written);

  // The folder's entry made durable, now or at the end of a batch of
  // rescues. The disk refusing it means the rename may not survive a crash:
  // said so, with all else that is true now, in one message.
  if (links > 1) told.Parts.push_back(OtherNamesKeepTheOldPet(given, links));
  if (const std::optional<PetFileError> failure =
          FlushFolderOfReplaced(loaded.Batch, given, path.Folder, std::move(told))) {
    throw FailedAfterReplace(*failure);
  }
}

// The end of a rescue that saves nothing, which lets go of the pet: what is
// at the temporary's name looked at (DryRun) or cleared (Abandoned), then
// what a save cut short left at the aside name named, as the save would.
void EndWithoutSaving(const LoadedPet& loaded, system::Clearing how) {
  LoadRecord& record = RecordOf(loaded);
  ReleaseLoadedFile(record);
  const PetPath& path = record.Path;
  const std::string name = TemporaryNameFor(path.File);
  std::uint32_t owner = 0;
  if (how == system::Clearing::DryRun) {
    AtTemporaryName found = AtTemporaryName::Nothing;
    ThrowIfFailed(system::ClearAbandoned(name, found, owner, how), path.Given,
                  "look at " + name + ", where the save writes the pet");
    // A killed save's leftover, which a save clears, and a running save's,
    // which ends, are no refusal; what a save may not clear is.
    RefuseWhatStaysInTheWay(found, owner, name, path.Given);
  } else if (ClearLeftover(name, path.Given, owner) == AtTemporaryName::NoUnfinishedCopy) {
    // Another user's file there is theirs to remove; this user's is kept.
    throw Refusal(std::errc::file_exists, path.Given,
                  "the pet file was left as it was, but " + name +
                      " beside it was kept, as no save left it unfinished: " + MayHold + "; " +
                      LookAtIt);
  }
  const std::string aside = AsideNameFor(path.File);
  system::FileStatus there;
  const std::error_code error = system::Examine(aside, there);
  if (error == std::errc::no_such_file_or_directory) return;
  if (error && error != std::errc::too_many_symbolic_link_levels) {
    throw IoFailure(error, path.Given, "look at " + aside + ", where the save moves the pet aside");
  }
  throw LeftAsideByAnotherRescue(path.Given, aside);
}

}  // namespace

void SavePet(const LoadedPet& loaded) { Save(RecordOf(loaded), true); }

void SavePet(const std::string& path) {
  LoadRecord& last = LastLoad();
  if (last.Number != 0 && ComparablePath(path) == ComparablePath(last.Path.Given)) {
    return Save(last, true);
  }
  // A file not loaded: the refusals of a load for writing, and no check
  // for changes; its record is the last load's from now on.
  std::string target;
  const system::FileStatus examined = ExamineForWriting(path, target, nullptr);
  last.Batch = nullptr;
  RememberLoadedFile(last, PetPathTo(path, target), examined);
  Save(last, false);
}

bool PutBackPetMovedAside(const std::string& path) {
  const std::string aside = AsideNameFor(path);
  bool asideStays = false;
  if (system::MoveWithoutReplacing(aside, path, asideStays)) return false;
  // Put back by a copy: the next save would find the aside name taken.
  if (asideStays) system::RemoveFile(aside);
  return true;
}

void CheckSaveCanStart(const LoadedPet& loaded) {
  EndWithoutSaving(loaded, system::Clearing::DryRun);
}

void ReleaseLoadedPet(const LoadedPet& loaded) {
  // A record of an earlier load holds nothing open any more.
  LoadRecord& last = LastLoad();
  if (last.Number == LoadRecord::NumberOf(loaded)) ReleaseLoadedFile(last);
}

void ClearAbandonedTemporary(const LoadedPet& loaded) {
  EndWithoutSaving(loaded, system::Clearing::Abandoned);
}

}  // namespace pet
