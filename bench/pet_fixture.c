/* Makes, resets and checks the pets that the benchmark rescues.
 *   pet_fixture make FOLDER COUNT SIZE   writes COUNT pets, prints their paths
 *   pet_fixture reset PATH...            gives each pet its stats again,
 *                                        neglect included
 *   pet_fixture check SIZE PATH...       fails unless each has SIZE bytes,
 *                                        neglect 0 and checksums the game
 *                                        accepts, as a rescue leaves it
 * The pets are laid out as the game writes them, with both checksums right,
 * and their payload runs nearly to the end, so that a rescue walks and adds
 * up almost every byte, as for the largest pets the game writes. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor.h"

/* The stats that the rescue reads and changes, at their low bytes. */
enum { EnergyOffset = 3299, NeglectOffset = 3327, AgeOffset = 3331, Neglect = 70 };
/* energy, fullness, fatness, sickness, catnipped, fleas, horniness,
 * neglect, age: every target has room, so the whole neglect is spread. */
static const unsigned char Stats[] = {60, 70, 20, 3, 10, 2, 30, Neglect, 12};

/* The game's layout: the header with its version and checksums, the first
 * section's marker, and after the first section the others, 200 bytes in
 * all, up to the picture's marker. */
enum {
  VersionOffset = 792,
  HeaderSumOffset = 796,
  PayloadSumOffset = 798,
  HeaderSize = 816,
  SectionsLength = 200,
  PictureMarkerLength = 15,
  Picture = 500, /* bytes after the picture's marker, where the pet has room */
};
static const char SectionMarker[] = "p.f.magicpetzIII"; /* and its NUL */

static unsigned char pet[FloorCapacity];

/* Where the sections after the first begin in a pet of size bytes. */
static long SectionsAt(long size) {
  const long late = size - Picture - PictureMarkerLength - SectionsLength;
  return late > AgeOffset + 1 ? late : AgeOffset + 1;
}

static long PayloadEnd(long size) { return SectionsAt(size) + SectionsLength; }

static void Place(long at, const char *text, size_t length) { memcpy(pet + at, text, length); }

static unsigned Added(const unsigned char *bytes, long from, long to) {
  unsigned sum = 0;
  for (long i = from; i < to; ++i) sum += bytes[i];
  return sum;
}

static unsigned HeaderSum(const unsigned char *bytes) {
  return (Added(bytes, 0, HeaderSize) - bytes[HeaderSumOffset] - bytes[HeaderSumOffset + 1]) &
         0xFFFF;
}

static unsigned Stored(const unsigned char *bytes, long at) {
  return bytes[at] | (unsigned)bytes[at + 1] << 8;
}

static void Store(long at, unsigned value) {
  pet[at] = (unsigned char)value;
  pet[at + 1] = (unsigned char)(value >> 8);
}

static int Fail(const char *path, const char *what) {
  fprintf(stderr, "pet_fixture: %s: %s%s%s\n", path, what, errno ? ": " : "",
          errno ? strerror(errno) : "");
  return 1;
}

static int Make(const char *folder, long count, long size) {
  const long least = PayloadEnd(0) + PictureMarkerLength;
  if (size < least || size > FloorCapacity) {
    fprintf(stderr, "pet_fixture: size must be from %ld to %d bytes\n", least, FloorCapacity);
    return 2;
  }
  for (long i = 0; i < size; ++i) pet[i] = (unsigned char)(i * 31 + 7);
  Place(VersionOffset, "\x02\x00\xCB\x0A", 4);
  Place(HeaderSize, SectionMarker, sizeof SectionMarker);
  /* The game keeps each stat in four bytes, the upper three 0; where the
   * pet is as short as can be, the next section's marker begins right
   * after age's first byte and is placed over the rest. */
  for (size_t i = 0; i < sizeof Stats; ++i) {
    memset(pet + EnergyOffset + 4 * i, 0, 4);
    pet[EnergyOffset + 4 * i] = Stats[i];
  }
  /* The two texts end in a NUL, the first followed by four bytes that are
   * not searched; the stats lie in the first section. */
  const long at = SectionsAt(size);
  Place(at, SectionMarker, sizeof SectionMarker);
  for (long i = at + 17; i < at + 60; ++i) pet[i] = (unsigned char)('a' + i % 26);
  pet[at + 40] = 0;
  pet[at + 60] = 0;
  Place(at + 80, SectionMarker, sizeof SectionMarker);
  Place(at + 120, SectionMarker, sizeof SectionMarker);
  Place(at + 160, "PfMaGiCpEtZIII", PictureMarkerLength);
  Place(PayloadEnd(size), "PFMAGICPETZIII", PictureMarkerLength);
  Store(PayloadSumOffset, Added(pet, HeaderSize, PayloadEnd(size)) & 0xFFFF);
  Store(HeaderSumOffset, HeaderSum(pet));
  for (long i = 1; i <= count; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/pet%05ld.pet", folder, i);
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return Fail(path, "create");
    const ssize_t written = write(descriptor, pet, (size_t)size);
    if (close(descriptor) != 0 || written != size) return Fail(path, "write");
    puts(path);
  }
  return 0;
}

/* The stats as made: with neglect, and the checksums right again, as the
 * rescue moved the neglect without dropping any. */
static int Reset(int count, char *paths[]) {
  for (int i = 0; i < count; ++i) {
    const int descriptor = open(paths[i], O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return Fail(paths[i], "open");
    int written = 1;
    for (size_t row = 0; row < sizeof Stats; ++row) {
      written = written && pwrite(descriptor, &Stats[row], 1, EnergyOffset + 4 * (long)row) == 1;
    }
    if (close(descriptor) != 0 || !written) return Fail(paths[i], "write the stats");
  }
  return 0;
}

static int Check(long size, int count, char *paths[]) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    struct stat info;
    const int descriptor = open(paths[i], O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return Fail(paths[i], "open");
    const int examined = fstat(descriptor, &info) == 0;
    const int read =
        examined && info.st_size == size && pread(descriptor, pet, (size_t)size, 0) == size;
    close(descriptor);
    errno = 0;
    if (examined && info.st_size != size) {
      fprintf(stderr, "pet_fixture: %s: %lld bytes instead of %ld\n", paths[i],
              (long long)info.st_size, size);
      status = 1;
    } else if (!read) {
      status = Fail(paths[i], "cannot read it back");
    } else if (pet[NeglectOffset] != 0) {
      fprintf(stderr, "pet_fixture: %s: neglect %d, so it was not rescued\n", paths[i],
              pet[NeglectOffset]);
      status = 1;
    } else if (Stored(pet, PayloadSumOffset) !=
                   (Added(pet, HeaderSize, PayloadEnd(size)) & 0xFFFF) ||
               Stored(pet, HeaderSumOffset) != HeaderSum(pet)) {
      fprintf(stderr, "pet_fixture: %s: its checksums are wrong, so the game would refuse it\n",
              paths[i]);
      status = 1;
    }
  }
  return status;
}

int main(int argc, char *argv[]) {
  if (argc == 5 && strcmp(argv[1], "make") == 0) {
    return Make(argv[2], strtol(argv[3], NULL, 10), strtol(argv[4], NULL, 10));
  }
  if (argc >= 3 && strcmp(argv[1], "reset") == 0) return Reset(argc - 2, argv + 2);
  if (argc >= 4 && strcmp(argv[1], "check") == 0) {
    return Check(strtol(argv[2], NULL, 10), argc - 3, argv + 3);
  }
  fprintf(stderr,
          "usage: pet_fixture make FOLDER COUNT SIZE | reset PATH... | check SIZE PATH...\n");
  return 2;
}
