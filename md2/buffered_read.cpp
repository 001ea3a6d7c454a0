#include "md2/buffered_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

static_assert(sizeof(off_t) >= 8, "positions past 2 GiB need a 64-bit off_t");

int32_t ReadAt(int file, int64_t position, uint8_t* bytes, int32_t count) {
  if (file < 0 || position < 0) return 0;
  int32_t done = 0;
  while (done < count) {
    const ssize_t got = pread(file, bytes + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file, or an error: both simply end the data
    done += static_cast<int32_t>(got);
  }
  return done;
}

int32_t ReadBuffered(ReadBuffer& buffer, int file, int64_t position, uint8_t* bytes,
                     int32_t count) {
  if (file < 0 || position < 0) return 0;
  int32_t done = 0;
  // A request crosses at most one block boundary per turn of the loop.
  while (done < count) {
    const int64_t at = position + done;
    const int64_t blockStart = at - at % kReadBufferSize;
    if (buffer.file != file || buffer.start != blockStart) {
      buffer.file = file;
      buffer.start = blockStart;
      buffer.length = ReadAt(file, blockStart, buffer.bytes, kReadBufferSize);
    }
    const auto offset = static_cast<int32_t>(at - blockStart);
    if (offset >= buffer.length) break;  // the file ends before `at`
    const int32_t take = std::min(count - done, buffer.length - offset);
    std::memcpy(bytes + done, buffer.bytes + offset, static_cast<size_t>(take));
    done += take;
  }
  return done;
}

void EmptyReadBuffer(ReadBuffer& buffer) {
  buffer.file = -1;
  buffer.start = 0;
  buffer.length = 0;
}
