/* The least work a durable rewrite of a file needs, the yardstick that the
 * rescue is timed against: read the file, write its bytes to a new file,
 * flush it, put it in the old one's place and flush the folder entry. */
#ifndef PELLORIN_BENCH_FLOOR_H
#define PELLORIN_BENCH_FLOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest file the floors handle, the same as the largest pet. */
enum { FloorCapacity = 2000000 };

/* Moves the bytes in one read and one write when block is 0, else in reads
 * and writes of block bytes each. Returns 0, or -1 after printing why. */
int FloorRewrite(const char *path, size_t block);

/* FloorRewrite without the folder's flush: the file's bytes are on disk,
 * its new entry not yet. */
int FloorReplace(const char *path, size_t block);

/* Flushes the folder that holds path. Returns 0, or -1 after printing why. */
int FloorSyncFolderOf(const char *path);

/* Opens the file, reads it whole and closes it. Returns 0, or -1 after
 * printing why. */
int FloorRead(const char *path);

#ifdef __cplusplus
}
#endif

#endif
