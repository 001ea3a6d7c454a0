// The key queue: at most 31 bytes, filled by the window platform and read by
// the program, possibly from two threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KeyQueue {
 public:
  static constexpr int kCapacity = 31;

  // Queues the bytes of one key (one byte, or 0 and a scan code) together.
  // When the queue is full the oldest key makes room: its byte, and its scan
  // code too when that byte is a 0 with a byte behind it.
  void PushKey(const uint8_t* bytes, int count);
  void PushKey(uint8_t byte) { PushKey(&byte, 1); }

  // Without the lock: a program polls this between every two MCUs it draws.
  bool Empty() const { return count_.load(std::memory_order_acquire) == 0; }
  // Takes the next byte if there is one.
  bool TryPop(uint8_t* byte);
  // Waits until a byte is queued.
  void WaitNotEmpty();
  // The same for at most `limit`; whether a byte is queued.
  bool WaitNotEmptyFor(std::chrono::microseconds limit);
  void Clear();

 private:
  void DropOldestLocked();

  std::mutex mutex_;
  std::condition_variable ready_;
  uint8_t bytes_[kCapacity] = {};
  int head_ = 0;
  // Changed under the mutex only; read without it by Empty.
  std::atomic<int> count_ = 0;
};
