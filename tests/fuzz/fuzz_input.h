// What the fuzz targets share: the input handed to a reader as a file that
// lives in memory, and a sum that reads every value a reader produced.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// One memory-backed file for the whole run, named by a path the readers can
// open like any other: each input replaces its content.
class InputFile {
 public:
  InputFile() {
    fd_ = memfd_create("fuzz-input", 0);
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
  }

  // Holds exactly these bytes afterwards.
  const char* Fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != ssize_t(size))) {
      std::perror("fuzz input file");
      std::abort();
    }
    return path_;
  }

 private:
  int fd_ = -1;
  char path_[32] = {};
};

// Reads every value and branches on their sum, so that an uninitialised
// value would be used (and reported by a checker of such reads). The values
// are the reader's output, not its memory: the loop itself goes unchecked
// and unmeasured, which makes it several times faster.
template <typename Value>
__attribute__((no_sanitize("address", "coverage"))) void ReadEvery(const Value* values,
                                                                   size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += values[i];
  static volatile uint32_t sink;
  if (sum == 0x5eed) sink = sink + 1;
}
