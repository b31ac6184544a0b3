#include "floor.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned char image[FloorCapacity];

static int Fail(const char *path, const char *what) {
  fprintf(stderr, "floor: %s: %s: %s\n", path, what, strerror(errno));
  return -1;
}

/* Reads up to the size learnt at the open, given in status; a short read
 * ends it early. */
static long ReadWholeOf(int descriptor, const char *path, size_t block, struct stat *opened) {
  struct stat ignored;
  struct stat *status = opened != NULL ? opened : &ignored;
  if (fstat(descriptor, status) != 0) return Fail(path, "fstat");
  if (status->st_size > FloorCapacity) {
    errno = EFBIG;
    return Fail(path, "size");
  }
  const size_t size = (size_t)status->st_size;
  const size_t step = block == 0 ? size : block;
  size_t length = 0;
  while (length < size) {
    const size_t wanted = step < size - length ? step : size - length;
    const ssize_t count = read(descriptor, image + length, wanted);
    if (count < 0) return Fail(path, "read");
    length += (size_t)count;
    if ((size_t)count < wanted) break;
  }
  return (long)length;
}

static long ReadWhole(int descriptor, const char *path, size_t block) {
  return ReadWholeOf(descriptor, path, block, NULL);
}

static int WriteWhole(int descriptor, const char *path, size_t length, size_t block) {
  const size_t step = block == 0 ? length : block;
  for (size_t position = 0; position < length; position += step) {
    const size_t wanted = step < length - position ? step : length - position;
    const ssize_t count = write(descriptor, image + position, wanted);
    if (count < 0) return Fail(path, "write");
    if ((size_t)count < wanted) {
      errno = ENOSPC;
      return Fail(path, "write");
    }
  }
  return 0;
}

int FloorSyncFolderOf(const char *path) {
  char folder[4096];
  const char *slash = strrchr(path, '/');
  if (slash == NULL) {
    strcpy(folder, ".");
  } else {
    const size_t length = slash == path ? 1 : (size_t)(slash - path);
    if (length >= sizeof folder) return Fail(path, "folder name");
    memcpy(folder, path, length);
    folder[length] = '\0';
  }
  const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return Fail(folder, "open folder");
  const int synced = fsync(descriptor);
  close(descriptor);
  return synced == 0 ? 0 : Fail(folder, "fsync folder");
}

/* The new file's name beside path. */
static int TemporaryOf(const char *path, char *temporary, size_t size) {
  if (snprintf(temporary, size, "%s.floor~", path) >= (int)size) {
    errno = ENAMETOOLONG;
    return Fail(path, "temporary name");
  }
  return 0;
}

/* Writes length bytes of the image to a new file beside path, flushed and
 * closed. */
static int WriteNewFile(const char *temporary, size_t length, size_t block) {
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return Fail(temporary, "open new file");
  int failed = WriteWhole(out, temporary, length, block);
  if (failed == 0 && fsync(out) != 0) failed = Fail(temporary, "fsync");
  if (close(out) != 0 && failed == 0) failed = Fail(temporary, "close");
  if (failed != 0) unlink(temporary);
  return failed;
}

int FloorReplace(const char *path, size_t block) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path, "open");
  const long length = ReadWhole(in, path, block);
  close(in);
  if (length < 0) return -1;

  char temporary[4096];
  if (TemporaryOf(path, temporary, sizeof temporary) != 0 ||
      WriteNewFile(temporary, (size_t)length, block) != 0) {
    return -1;
  }
  if (rename(temporary, path) != 0) return Fail(path, "rename");
  return 0;
}

/* For bench/selfcheck.sh only: another program writes the file in place
 * between the new file's flush and the check, as the game saving does. */
static void ChangedMeanwhileForSelfcheck(const char *path) {
  static int asked = 0, wanted = 0;
  if (!asked) {
    wanted = getenv("PELLORIN_FLOOR_SELFCHECK_CHANGE") != NULL;
    asked = 1;
  }
  if (!wanted) return;
  /* Without waiting: where a lease holds, the open only starts breaking it. */
  const int writer = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer < 0) return;
  const unsigned char byte = (unsigned char)(image[0] ^ 0xFF);
  if (pwrite(writer, &byte, 1, 0) != 1) perror("floor: selfcheck change");
  close(writer);
}

static int SameFile(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size;
}

/* Whether the file open as in, whose status at the open is opened, still
 * is the file at path with the length bytes of the image. */
static int StillAsRead(int in, const char *path, const struct stat *opened, size_t length) {
  static unsigned char piece[64 * 1024];
  struct stat now;
  if (stat(path, &now) != 0 || !SameFile(&now, opened) || (size_t)now.st_size != length) return 0;
  for (size_t position = 0; position < length;) {
    const size_t wanted = length - position < sizeof piece ? length - position : sizeof piece;
    const ssize_t count = pread(in, piece, wanted, (off_t)position);
    if (count <= 0 || memcmp(piece, image + position, (size_t)count) != 0) return 0;
    position += (size_t)count;
  }
  return 1;
}

/* Reads the open file whole and writes it to a new file beside it, named in
 * temporary; on failure closes in and returns -1. */
static long CopyToNewFile(int in, const char *path, size_t block, struct stat *opened,
                          char *temporary, size_t room) {
  const long length = ReadWholeOf(in, path, block, opened);
  if (length < 0 || TemporaryOf(path, temporary, room) != 0 ||
      WriteNewFile(temporary, (size_t)length, block) != 0) {
    close(in);
    return -1;
  }
  ChangedMeanwhileForSelfcheck(path);
  return length;
}

int FloorReplaceChecked(const char *path, size_t block) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path, "open");
  struct stat opened;
  char temporary[4096];
  const long length = CopyToNewFile(in, path, block, &opened, temporary, sizeof temporary);
  if (length < 0) return -1;
  const int unchanged = StillAsRead(in, path, &opened, (size_t)length);
  close(in);
  if (!unchanged) {
    unlink(temporary);
    errno = EBUSY;
    return Fail(path, "changed since it was read");
  }
  if (rename(temporary, path) != 0) return Fail(path, "rename");
  return 0;
}

int FloorReplaceLeased(const char *path, size_t block) {
  /* The lease's end is told by SIGIO, which would end the process. */
  static int quiet = 0;
  if (!quiet) {
    signal(SIGIO, SIG_IGN);
    quiet = 1;
  }
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path, "open");
  if (fcntl(in, F_SETLEASE, F_RDLCK) != 0) {
    close(in);
    return Fail(path, "read lease");
  }
  struct stat opened;
  char temporary[4096];
  const long length = CopyToNewFile(in, path, block, &opened, temporary, sizeof temporary);
  if (length < 0) return -1;
  int failed = 0;
  struct stat back;
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) != 0) {
    failed = Fail(path, "exchange");
    unlink(temporary);
  } else if (lstat(temporary, &back) != 0 || !SameFile(&back, &opened) ||
             fcntl(in, F_GETLEASE) != F_RDLCK) {
    /* Not the file read, or written since: the other file goes back. */
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) == 0) unlink(temporary);
    errno = EBUSY;
    failed = Fail(path, "changed since it was read");
  } else if (unlink(temporary) != 0) {
    failed = Fail(temporary, "unlink the old file");
  } else if (fcntl(in, F_GETLEASE) != F_RDLCK) {
    errno = EBUSY;
    failed = Fail(path, "opened for writing as it was replaced");
  }
  close(in);
  return failed;
}

int FloorRewrite(const char *path, size_t block) {
  if (FloorReplace(path, block) != 0) return -1;
  return FloorSyncFolderOf(path);
}

int FloorRead(const char *path) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path, "open");
  const long length = ReadWhole(in, path, 0);
  close(in);
  return length < 0 ? -1 : 0;
}
