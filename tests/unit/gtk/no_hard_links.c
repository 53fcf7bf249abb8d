/* Preloaded into download_files_test to give it the answers of a file system
 * without hard links (FAT, some network mounts): link() and linkat() fail
 * with EPERM, as such a file system's driver answers. With
 * NO_RENAME_NOREPLACE set, renameat2() with RENAME_NOREPLACE fails with
 * EINVAL too, as on a file system (or kernel) that does not know the flag.
 * Everything else reaches the real file system. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

int link(const char* from, const char* to) {
  (void)from;
  (void)to;
  errno = EPERM;
  return -1;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  (void)from_dir;
  (void)from;
  (void)to_dir;
  (void)to;
  (void)flags;
  errno = EPERM;
  return -1;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if ((flags & RENAME_NOREPLACE) != 0 && getenv("NO_RENAME_NOREPLACE") != NULL) {
    errno = EINVAL;
    return -1;
  }
  return (int)syscall(SYS_renameat2, from_dir, from, to_dir, to, flags);
}
