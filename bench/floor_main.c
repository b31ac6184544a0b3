/* floor MODE PATH...: the least work that rescuing or showing these files
 * needs, done to each in turn. MODE is one of
 *   rewrite          read whole, write a new file, fsync, rename, fsync folder
 *   rewrite-blocks   the same in blocks of 2000 bytes
 *   rewrite-batch    rewrite-blocks with one flush of each folder after all
 *                    the renames, as a rescue of many pets needs
 *   rewrite-checked  rewrite-blocks reading the file again and comparing it
 *                    before the rename, as a save that keeps another
 *                    program's save needs without a lease
 *   rewrite-leased   rewrite-blocks under a read lease, the new file
 *                    exchanged with the old one, which is checked and
 *                    removed: the same where leases hold
 *   read             read whole */
#include <stdio.h>
#include <string.h>

#include "floor.h"

/* The block size of the pet file's transfers. */
enum { PetBlockSize = 2000 };

/* Whether the folder of argv[i] was already seen among argv[first..i-1]. */
static int FolderSeenBefore(char *argv[], int first, int i) {
  const char *slash = strrchr(argv[i], '/');
  const size_t length = slash == NULL ? 0 : (size_t)(slash - argv[i]);
  for (int j = first; j < i; ++j) {
    const char *other = strrchr(argv[j], '/');
    const size_t otherLength = other == NULL ? 0 : (size_t)(other - argv[j]);
    if (otherLength == length && strncmp(argv[i], argv[j], length) == 0) return 1;
  }
  return 0;
}

int main(int argc, char *argv[]) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: floor rewrite|rewrite-blocks|rewrite-batch|rewrite-checked|rewrite-leased|"
            "read PATH...\n");
    return 2;
  }
  const char *mode = argv[1];
  const int batch = strcmp(mode, "rewrite-batch") == 0;
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    int result;
    if (strcmp(mode, "rewrite") == 0) {
      result = FloorRewrite(argv[i], 0);
    } else if (strcmp(mode, "rewrite-blocks") == 0) {
      result = FloorRewrite(argv[i], PetBlockSize);
    } else if (batch) {
      result = FloorReplace(argv[i], PetBlockSize);
    } else if (strcmp(mode, "rewrite-checked") == 0) {
      result = FloorReplaceChecked(argv[i], PetBlockSize);
      if (result == 0) result = FloorSyncFolderOf(argv[i]);
    } else if (strcmp(mode, "rewrite-leased") == 0) {
      result = FloorReplaceLeased(argv[i], PetBlockSize);
      if (result == 0) result = FloorSyncFolderOf(argv[i]);
    } else if (strcmp(mode, "read") == 0) {
      result = FloorRead(argv[i]);
    } else {
      fprintf(stderr, "floor: unknown mode '%s'\n", mode);
      return 2;
    }
    if (result != 0) status = 1;
  }
  /* Each folder once; bench/run names pets in one or few folders. */
  for (int i = 2; batch && i < argc; ++i) {
    if (!FolderSeenBefore(argv, 2, i) && FloorSyncFolderOf(argv[i]) != 0) status = 1;
  }
  return status;
}
