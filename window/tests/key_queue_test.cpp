/*
 * Fills a KeyQueue past its limit and drains it, fixing three rules: 31 bytes fit, the oldest key
 * makes room for a new one, and a two-byte key enters and leaves whole. The last test checks
 * waiting across threads.
 */
#include "window/key_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Drain(KeyQueue& queue) {
  std::vector<int> bytes;
  uint8_t byte;
  while (queue.TryPop(&byte)) bytes.push_back(byte);
  return bytes;
}

TEST(KeyQueue, KeepsOrderUpToThirtyOneBytes) {
  KeyQueue queue;
  EXPECT_TRUE(queue.Empty());
  for (int i = 1; i <= 31; ++i) queue.PushKey(static_cast<uint8_t>(i));
  std::vector<int> expected;
  for (int i = 1; i <= 31; ++i) expected.push_back(i);
  EXPECT_EQ(Drain(queue), expected);
  EXPECT_TRUE(queue.Empty());
}

TEST(KeyQueue, AFullQueueDropsTheOldestKey) {
  KeyQueue queue;
  for (int i = 1; i <= 32; ++i) queue.PushKey(static_cast<uint8_t>(i));
  const std::vector<int> bytes = Drain(queue);
  ASSERT_EQ(bytes.size(), 31u);
  EXPECT_EQ(bytes.front(), 2);
  EXPECT_EQ(bytes.back(), 32);
}

TEST(KeyQueue, AnExtendedKeyIsDroppedWithItsScanCode) {
  KeyQueue queue;
  const uint8_t up[2] = {0, 72};
  queue.PushKey(up, 2);
  // With the two bytes of the extended key these 29 make 31. The next push evicts both 0 and 72,
  // leaving 29 + 1 = 30 bytes.
  for (int i = 0; i < 29; ++i) queue.PushKey('a');
  queue.PushKey('b');  // the queue is full before this byte
  std::vector<int> bytes = Drain(queue);
  ASSERT_EQ(bytes.size(), 30u);
  EXPECT_EQ(bytes.front(), 'a');
  EXPECT_EQ(bytes.back(), 'b');

  // Both bytes of a new extended key arrive together.
  for (int i = 0; i < 31; ++i) queue.PushKey('c');
  // Two bytes need two places, so two 'c' bytes go and 29 stay ahead.
  queue.PushKey(up, 2);
  bytes = Drain(queue);
  ASSERT_EQ(bytes.size(), 31u);
  EXPECT_EQ(bytes[29], 0);
  EXPECT_EQ(bytes[30], 72);
}

TEST(KeyQueue, AWaitingReaderWakesForAKeyFromAnotherThread) {
  KeyQueue queue;
  std::thread platform([&] { queue.PushKey(27); });
  // The push may come before or after this call; it must return either way.
  queue.WaitNotEmpty();
  uint8_t byte = 0;
  EXPECT_TRUE(queue.TryPop(&byte));
  EXPECT_EQ(byte, 27);
  platform.join();
}

}  // namespace
