#include "common/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

int OpenFileByName(const char* fileName) {
  char name[kReadFileNameLength + 1] = {};
  if (fileName) std::strncpy(name, fileName, kReadFileNameLength);
  if (!name[0]) return -1;
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for good.
  // Pipes, devices, sockets and folders are no files to draw: a device may
  // never end, a folder cannot be read.
  const int file = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return -1;
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return -1;
  }
  // Regular files never block; the flag is cleared all the same so that
  // reads behave as on any descriptor opened plainly.
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return file;
}
