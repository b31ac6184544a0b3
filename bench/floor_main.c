/* floor rewrite|rewrite-blocks|read PATH...: the least work that rescuing
 * or showing these files needs, done to each in turn. */
#include <stdio.h>
#include <string.h>

#include "floor.h"

/* The block size of the pet file's transfers. */
enum { PetBlockSize = 2000 };

int main(int argc, char *argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: floor rewrite|rewrite-blocks|read PATH...\n");
    return 2;
  }
  const char *mode = argv[1];
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    int result;
    if (strcmp(mode, "rewrite") == 0) {
      result = FloorRewrite(argv[i], 0);
    } else if (strcmp(mode, "rewrite-blocks") == 0) {
      result = FloorRewrite(argv[i], PetBlockSize);
    } else if (strcmp(mode, "read") == 0) {
      result = FloorRead(argv[i]);
    } else {
      fprintf(stderr, "floor: unknown mode '%s'\n", mode);
      return 2;
    }
    if (result != 0) status = 1;
  }
  return status;
}
