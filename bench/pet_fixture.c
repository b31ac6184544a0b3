/* Makes, resets and checks the pets that the benchmark rescues.
 *   pet_fixture make FOLDER COUNT SIZE   writes COUNT pets, prints their paths
 *   pet_fixture reset PATH...            gives each pet neglect again
 *   pet_fixture check SIZE PATH...       fails unless each has SIZE bytes and
 *                                        neglect 0, as a rescue leaves it */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor.h"

/* The stats that the rescue reads and changes, one byte each. */
enum { EnergyOffset = 3299, NeglectOffset = 3327, AgeOffset = 3331, Neglect = 70 };

static unsigned char pet[FloorCapacity];

static int Fail(const char *path, const char *what) {
  fprintf(stderr, "pet_fixture: %s: %s%s%s\n", path, what, errno ? ": " : "",
          errno ? strerror(errno) : "");
  return 1;
}

static int Make(const char *folder, long count, long size) {
  if (size <= AgeOffset || size > FloorCapacity) {
    fprintf(stderr, "pet_fixture: size must be from %d to %d bytes\n", AgeOffset + 1,
            FloorCapacity);
    return 2;
  }
  for (long i = 0; i < size; ++i) pet[i] = (unsigned char)(i * 31 + 7);
  /* energy, fullness, fatness, sickness, catnipped, fleas, horniness,
   * neglect, age: every target has room, so the neglect is spread. */
  const unsigned char stats[] = {60, 70, 20, 3, 10, 2, 30, Neglect, 12};
  for (size_t i = 0; i < sizeof stats; ++i) pet[EnergyOffset + 4 * i] = stats[i];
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

static int Reset(int count, char *paths[]) {
  const unsigned char neglect = Neglect;
  for (int i = 0; i < count; ++i) {
    const int descriptor = open(paths[i], O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return Fail(paths[i], "open");
    const ssize_t written = pwrite(descriptor, &neglect, 1, NeglectOffset);
    if (close(descriptor) != 0 || written != 1) return Fail(paths[i], "write the neglect");
  }
  return 0;
}

static int Check(long size, int count, char *paths[]) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    struct stat info;
    unsigned char neglect = 0;
    const int descriptor = open(paths[i], O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return Fail(paths[i], "open");
    const int read =
        fstat(descriptor, &info) == 0 && pread(descriptor, &neglect, 1, NeglectOffset) == 1;
    close(descriptor);
    errno = 0;
    if (!read) {
      status = Fail(paths[i], "cannot read it back");
    } else if (info.st_size != size) {
      fprintf(stderr, "pet_fixture: %s: %lld bytes instead of %ld\n", paths[i],
              (long long)info.st_size, size);
      status = 1;
    } else if (neglect != 0) {
      fprintf(stderr, "pet_fixture: %s: neglect %d, so it was not rescued\n", paths[i], neglect);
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
