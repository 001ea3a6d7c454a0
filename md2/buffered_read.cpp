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

namespace {

// The kept block that starts at `blockStart`, read from the file into the block used
// longest ago when none does.
const ReadBlock& BlockAt(ReadBuffer& buffer, int file, int64_t blockStart) {
  ++buffer.uses;
  ReadBlock* oldest = &buffer.blocks[0];
  for (ReadBlock& block : buffer.blocks) {
    if (block.file == file && block.start == blockStart) {
      block.lastUse = buffer.uses;
      return block;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  oldest->file = file;
  oldest->start = blockStart;
  oldest->length = ReadAt(file, blockStart, oldest->bytes, kReadBufferSize);
  oldest->lastUse = buffer.uses;
  if (oldest->length < kReadBufferSize) {
    buffer.endFile = file;
    buffer.fileEnd = blockStart + oldest->length;
  }
  return *oldest;
}

}  // namespace

int32_t ReadBuffered(ReadBuffer& buffer, int file, int64_t position, uint8_t* bytes,
                     int32_t count) {
  if (file < 0 || position < 0) return 0;
  int32_t done = 0;
  // A request crosses at most one block boundary per turn of the loop.
  while (done < count) {
    const int64_t at = position + done;
    if (file == buffer.endFile && at >= buffer.fileEnd) break;
    const int64_t blockStart = at - at % kReadBufferSize;
    const ReadBlock& block = BlockAt(buffer, file, blockStart);
    const auto offset = static_cast<int32_t>(at - blockStart);
    if (offset >= block.length) break;  // the file ends before `at`
    const int32_t take = std::min(count - done, block.length - offset);
    std::memcpy(bytes + done, block.bytes + offset, static_cast<size_t>(take));
    done += take;
  }
  return done;
}

void EmptyReadBuffer(ReadBuffer& buffer) {
  buffer.uses = 0;
  buffer.endFile = -1;
  buffer.fileEnd = 0;
  for (ReadBlock& block : buffer.blocks) {
    block.file = -1;
    block.start = 0;
    block.length = 0;
    block.lastUse = 0;
  }
}
