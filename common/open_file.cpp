#include "common/open_file.h"

#include <fcntl.h>

#include <cstring>

int OpenFileByName(const char* fileName) {
  char name[kReadFileNameLength + 1] = {};
  if (fileName) std::strncpy(name, fileName, kReadFileNameLength);
  return name[0] ? open(name, O_RDONLY | O_CLOEXEC) : -1;
}
