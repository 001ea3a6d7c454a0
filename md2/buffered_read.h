// Positioned reads of a file: the plain way, one pread per request, and through a
// buffer that keeps a few aligned blocks of the file. For a file that does not change
// while it is open the two give the same bytes and the same counts; the buffered one
// turns the many small record reads of a drawing pass into a few system calls.
#pragma once

#include <cstdint>

// 64 KiB holds the triangles and frames of a typical model in one or two blocks.
constexpr int32_t kReadBufferSize = 65536;
// A pass reads each triangle and then, for its corners, two frames that may lie far
// from the triangles and from each other: with one block kept, nearly every record
// refilled it. Eight blocks keep the triangles being read and both frames of models
// up to about 50,000 vertices.
constexpr int kReadBlocks = 8;

// A copy of the block that starts at `start` (a multiple of the size). When `length` is
// below the size, the file ends inside the block.
struct ReadBlock {
  int file;  // descriptor the block was read from, -1 when the block is empty
  int64_t start;
  int32_t length;
  uint64_t lastUse;  // the buffer's use count when the block was last read from
  uint8_t bytes[kReadBufferSize];
};

struct ReadBuffer {
  uint64_t uses;
  // Where the file of descriptor endFile ends, once a block read has come up short
  // (endFile -1 until then). Nothing at or past it is read again: a hostile model
  // can send every record of a pass far past its end, and each would otherwise be a
  // system call.
  int endFile;
  int64_t fileEnd;
  ReadBlock blocks[kReadBlocks];
};

// Reads up to `count` bytes at `position` into `bytes` and returns how many the file
// supplied. Bytes beyond that count keep their content. A negative position or a
// descriptor below 0 supplies nothing.
int32_t ReadAt(int file, int64_t position, uint8_t* bytes, int32_t count);

// ReadAt through the buffer: reads a block from the file only when no kept block holds
// `position`, in place of the block used longest ago.
int32_t ReadBuffered(ReadBuffer& buffer, int file, int64_t position, uint8_t* bytes, int32_t count);

// Forgets the kept blocks; needed whenever the descriptor is closed or reused.
void EmptyReadBuffer(ReadBuffer& buffer);
