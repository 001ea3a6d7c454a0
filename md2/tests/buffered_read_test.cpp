#include "md2/buffered_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "md2/tests/md2_test_file.h"

namespace {

using BufferedReadTest = ModelFileTest;

// The buffered read must give exactly the bytes and counts of the plain one, including
// requests that straddle a block boundary, the end of the file, or start before it.
TEST_F(BufferedReadTest, MatchesPlainReads) {
  static ReadBuffer buffer;  // too large for the stack of a sanitised test
  std::mt19937 random(12345);
  for (int64_t size : {0, 1, 67, kReadBufferSize - 1, kReadBufferSize, kReadBufferSize + 1,
                       3 * kReadBufferSize + 100, (kReadBlocks + 3) * kReadBufferSize + 7}) {
    Bytes bytes(static_cast<size_t>(size));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    const int file = open(WriteFile("data", bytes).c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    EmptyReadBuffer(buffer);

    std::uniform_int_distribution<int64_t> anywhere(-100, size + 100);
    std::uniform_int_distribution<int32_t> nearBoundary(-80, 80);
    std::uniform_int_distribution<int32_t> counts(0, 200);
    for (int turn = 0; turn < 4000; ++turn) {
      const int64_t boundary = (turn % (kReadBlocks + 4)) * int64_t{kReadBufferSize};
      const int64_t position = turn % 2 ? anywhere(random) : boundary + nearBoundary(random);
      const int32_t count = counts(random);
      uint8_t plain[200];
      uint8_t buffered[200];
      std::fill(plain, plain + 200, 0x5A);
      std::fill(buffered, buffered + 200, 0x5A);
      ASSERT_EQ(ReadBuffered(buffer, file, position, buffered, count),
                ReadAt(file, position, plain, count))
          << "size " << size << " position " << position << " count " << count;
      ASSERT_TRUE(std::equal(plain, plain + 200, buffered))
          << "size " << size << " position " << position << " count " << count;
    }
    close(file);
  }
}

// Once a read has found where the file ends, positions past it are not read again:
// bytes added to the file afterwards stay unseen (a model does not change while it is
// open), while the plain read sees them.
TEST_F(BufferedReadTest, ReadsNothingPastAnEndItHasFound) {
  static ReadBuffer buffer;
  const std::string path = WriteFile("growing", Bytes(100, 7));
  const int file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  EmptyReadBuffer(buffer);
  uint8_t bytes[8] = {};
  EXPECT_EQ(ReadBuffered(buffer, file, 96, bytes, 8), 4);
  const int writer = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const uint8_t more[kReadBufferSize] = {};
  ASSERT_EQ(write(writer, more, sizeof more), ssize_t{sizeof more});
  close(writer);
  for (int64_t position : {int64_t{100}, int64_t{kReadBufferSize} + 5, int64_t{1} << 40})
    EXPECT_EQ(ReadBuffered(buffer, file, position, bytes, 8), 0) << position;
  EXPECT_EQ(ReadAt(file, 100, bytes, 8), 8);
  // A buffer emptied for the file's next opening reads it again.
  EmptyReadBuffer(buffer);
  EXPECT_EQ(ReadBuffered(buffer, file, 100, bytes, 8), 8);
  close(file);
}

}  // namespace
