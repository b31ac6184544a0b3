#include "pet/loaded_file.h"

#include <algorithm>
#include <cstring>

#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/other_writers.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/rescued_bytes.h"
#include "pet/system/fault_seam.h"

namespace pet {

namespace {

LoadRecord Last;
std::uint64_t LoadsSoFar = 0;

constexpr char CheckAction[] = "check whether the pet file changed since it was opened";

// What the bytes of the open file match.
struct Match {
  bool AsLoaded = true;
  bool AsImage = true;
};

// What count bytes read at position match: the two differ only at
// RescuedBytes, so one comparison with PetImage covers both elsewhere.
Match MatchPiece(const LoadRecord& loaded, const std::uint8_t* piece, std::int32_t position,
                 std::int32_t count) {
  const auto sameAsImage = [&](std::int32_t from, std::int32_t to) {
    return std::memcmp(piece + (from - position), PetImage.Data + from,
                       static_cast<std::size_t>(to - from)) == 0;
  };
  const std::int32_t end = position + count;
  Match match;
  std::int32_t from = position;
  for (std::size_t i = 0; i < RescuedBytes.size(); ++i) {
    const std::int32_t at = RescuedBytes[i];
    if (at < position) continue;
    if (at >= end) break;
    if (!sameAsImage(from, at)) return {false, false};
    const std::uint8_t byte = piece[at - position];
    match.AsLoaded = match.AsLoaded && byte == loaded.Rescued[i];
    match.AsImage = match.AsImage && byte == PetImage.Data[at];
    from = at + 1;
  }
  if (!sameAsImage(from, end)) return {false, false};
  return match;
}

// Few reads, and a buffer that costs no more to fill than they do.
constexpr std::int32_t PieceSize = 64 * 1024;
std::uint8_t Piece[PieceSize];

// Reads from the start, wherever the file's position is.
Match CompareContent(const LoadRecord& loaded, system::NativeFile file, const std::string& path,
                     std::int64_t size) {
  Match match;
  std::int32_t position = 0;
  while (position < size && (match.AsLoaded || match.AsImage)) {
    std::int32_t done = 0;
    const auto wanted =
        static_cast<std::int32_t>(std::min<std::int64_t>(PieceSize, size - position));
    ThrowIfFailed(system::ReadAt(file, position, Piece, wanted, done), path, CheckAction);
    // Cut short since it was examined: no longer the bytes of either.
    if (done == 0) return {false, false};
    const Match piece = MatchPiece(loaded, Piece, position, done);
    match.AsLoaded = match.AsLoaded && piece.AsLoaded;
    match.AsImage = match.AsImage && piece.AsImage;
    position += done;
  }
  // PetImage tells the bytes loaded only at the size loaded.
  match.AsLoaded = match.AsLoaded && size == loaded.Size && PetImage.Size == loaded.Size;
  match.AsImage = match.AsImage && size == PetImage.Size;
  return match;
}

// Whether the file at target, whose status is now, holds the bytes loaded
// and those of PetImage. The size tells most changes without a read.
Match ContentAt(const LoadRecord& loaded, const std::string& path, const std::string& target,
                const system::FileStatus& now) {
  if (now.Size != loaded.Size && now.Size != PetImage.Size) return {false, false};
  // Still the very file loaded: what the load kept open reads what is there
  // now, with no second open.
  if (loaded.File != system::NoFile && now.Identity == loaded.Status.Identity) {
    return CompareContent(loaded, loaded.File, path, now.Size);
  }
  system::NativeFile file = system::NoFile;
  system::FileStatus opened;
  if (const std::error_code error = system::OpenFile(target, Access::ReadOnly, file, opened)) {
    if (error == std::errc::no_such_file_or_directory) return {false, false};
    throw IoFailure(error, path, CheckAction);
  }
  const struct Closer {
    system::NativeFile File;
    ~Closer() { system::Close(File); }
  } closer{file};
  if (opened.Identity != now.Identity || opened.Size != now.Size) return {false, false};
  return CompareContent(loaded, file, path, now.Size);
}

void KeepImage(LoadRecord& loaded) {
  // PetImage keeps every other byte as it is now (pet/rescued_bytes.h).
  loaded.Size = PetImage.Size;
  for (std::size_t i = 0; i < RescuedBytes.size(); ++i) {
    loaded.Rescued[i] = PetImage.Data[RescuedBytes[i]];
  }
}

}  // namespace

LoadRecord& LastLoad() { return Last; }

LoadRecord& RecordOf(const LoadedPet& loaded) {
  if (Last.Number != 0 && Last.Number == LoadRecord::NumberOf(loaded)) return Last;
  const std::string later = Last.Number != 0 ? " (" + Last.Path.Given + ")" : std::string();
  throw Refusal(std::errc::invalid_argument, loaded.Path(),
                "cannot be saved: another pet file was loaded after it" + later +
                    ", so what is in memory is no longer this pet; nothing was written; load "
                    "it again to rescue it");
}

PetPath PetPathTo(const std::string& given, const std::string& file) {
  return {given, file, FolderOf(file)};
}

void RememberLoadedFile(LoadRecord& loaded, const PetPath& path, const system::FileStatus& status,
                        system::NativeFile heldOpen, bool guarded) {
  if (loaded.File != heldOpen) system::Close(loaded.File);
  loaded.Number = ++LoadsSoFar;
  loaded.Path = path;
  loaded.Status = status;
  loaded.File = heldOpen;
  loaded.Guarded = guarded && heldOpen != system::NoFile;
  KeepImage(loaded);
}

void RememberSavedFile(LoadRecord& loaded, system::FileStatus status) {
  ReleaseLoadedFile(loaded);
  status.Rights = loaded.Status.Rights;  // the new file took the pet's over
  loaded.Status = status;
  KeepImage(loaded);
}

void ReleaseLoadedFile(LoadRecord& loaded) {
  system::Close(loaded.File);
  loaded.File = system::NoFile;
  loaded.Guarded = false;
}

bool OpenedForWritingSinceLoad(const LoadRecord& loaded) {
  return loaded.Guarded && !system::GuardHolds(loaded.File);
}

bool IsLoadedFile(const LoadRecord& loaded, const system::FileStatus& status) {
  // The guard was put on before the load's first read: the file may have
  // grown before, never since.
  return status.Identity == loaded.Status.Identity && status.Size == loaded.Size &&
         !status.MarkedReadOnly && !OpenedForWritingSinceLoad(loaded);
}

PetOnDisk CheckUnchangedSinceLoad(const LoadRecord& loaded, system::FileStatus& now) {
  const std::string& path = loaded.Path.Given;
  const std::error_code error =
      RunSaveStep(SaveStep::CheckUnchanged, [&] { return system::Examine(loaded.Path.File, now); });
  // Whatever the bytes: the game, writing, may not be done yet. A guard
  // that watches writes saw one, whenever the file was opened.
  if (OpenedForWritingSinceLoad(loaded)) {
    throw system::GuardSeesEarlierWriters(loaded.File) ? OpenedForWritingMeanwhile(path)
                                                       : ChangedMeanwhile(path);
  }
  if (!error) {
    if (now.MarkedReadOnly) RefuseMarkedReadOnly(path);
    if (loaded.Guarded && IsLoadedFile(loaded, now)) return PetOnDisk::AsLoaded;
    const Match match = ContentAt(loaded, path, loaded.Path.File, now);
    // The same file (a game that saves in place keeps it) with the same
    // bytes, whatever its times say.
    if (match.AsLoaded && now.Identity == loaded.Status.Identity) return PetOnDisk::AsLoaded;
    if (match.AsImage) return PetOnDisk::AlreadySaved;
  } else if (error != std::errc::no_such_file_or_directory) {
    throw IoFailure(error, path, CheckAction);
  }
  // A file removed since the load counts as changed too: the save must not
  // bring back a pet that someone else deleted.
  throw ChangedMeanwhile(path);
}

bool HoldsPetImage(const LoadRecord& loaded, system::NativeFile file) {
  try {
    std::uint8_t beyond = 0;
    std::int32_t done = 0;
    return CompareContent(loaded, file, loaded.Path.Given, PetImage.Size).AsImage &&
           !system::ReadAt(file, PetImage.Size, &beyond, 1, done) && done == 0;
  } catch (const PetFileError&) {
    return false;
  }
}

}  // namespace pet
