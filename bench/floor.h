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

/* FloorReplace that keeps the file open, and just before the rename reads
 * it again and checks that it is still the file read (identity and size at
 * path) with the bytes read: the least a rewrite needs so that another
 * program's save meanwhile, in place or by rename, is not overwritten,
 * where no lease guards the file. */
int FloorReplaceChecked(const char *path, size_t block);

/* FloorReplace with a read lease taken before the read, and the new file
 * exchanged with the old one in one step (renameat2 RENAME_EXCHANGE);
 * what the exchange hands back must be the file read with the lease
 * unbroken (else it goes back), and is then removed, the lease looked at
 * once more: the least that keeps another program's save where the file
 * system has leases and the exchange. Linux only. */
int FloorReplaceLeased(const char *path, size_t block);

/* Flushes the folder that holds path. Returns 0, or -1 after printing why. */
int FloorSyncFolderOf(const char *path);

/* Opens the file, reads it whole and closes it. Returns 0, or -1 after
 * printing why. */
int FloorRead(const char *path);

#ifdef __cplusplus
}
#endif

#endif
