// Positioned reads of a file: the plain way, one pread per request, and through a
// buffer that keeps one aligned block of the file. For a file that does not change
// while it is open the two give the same bytes and the same counts; the buffered one
// turns the many small record reads of a drawing pass into one system call per block.
#pragma once

#include <cstdint>

// 64 KiB holds the triangles and frames of a typical model in one or two blocks.
constexpr int32_t kReadBufferSize = 65536;

// A copy of the block that starts at `start` (a multiple of the size). When `length` is
// below the size, the file ends inside the block.
struct ReadBuffer {
  int file;  // descriptor the block was read from, -1 when the buffer is empty
  int64_t start;
  int32_t length;
  uint8_t bytes[kReadBufferSize];
};

// Reads up to `count` bytes at `position` into `bytes` and returns how many the file
// supplied. Bytes beyond that count keep their content. A negative position or a
// descriptor below 0 supplies nothing.
int32_t ReadAt(int file, int64_t position, uint8_t* bytes, int32_t count);

// ReadAt through the buffer: refills it only when `position` lies in another block.
int32_t ReadBuffered(ReadBuffer& buffer, int file, int64_t position, uint8_t* bytes, int32_t count);

// Forgets the buffered block; needed whenever the descriptor is closed or reused.
void EmptyReadBuffer(ReadBuffer& buffer);
