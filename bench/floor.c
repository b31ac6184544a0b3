#include "floor.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned char image[FloorCapacity];

static int Fail(const char *path, const char *what) {
  fprintf(stderr, "floor: %s: %s: %s\n", path, what, strerror(errno));
  return -1;
}

/* Reads up to the size learnt at the open; a short read ends it early. */
static long ReadWhole(int descriptor, const char *path, size_t block) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return Fail(path, "fstat");
  if (status.st_size > FloorCapacity) {
    errno = EFBIG;
    return Fail(path, "size");
  }
  const size_t size = (size_t)status.st_size;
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

int FloorReplace(const char *path, size_t block) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path, "open");
  const long length = ReadWhole(in, path, block);
  close(in);
  if (length < 0) return -1;

  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.floor~", path) >= (int)sizeof temporary) {
    errno = ENAMETOOLONG;
    return Fail(path, "temporary name");
  }
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return Fail(temporary, "open new file");
  int failed = WriteWhole(out, temporary, (size_t)length, block);
  if (failed == 0 && fsync(out) != 0) failed = Fail(temporary, "fsync");
  if (close(out) != 0 && failed == 0) failed = Fail(temporary, "close");
  if (failed != 0) {
    unlink(temporary);
    return -1;
  }
  if (rename(temporary, path) != 0) return Fail(path, "rename");
  return 0;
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
