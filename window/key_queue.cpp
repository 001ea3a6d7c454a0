/*
 * A ring of key bytes: head_ marks the oldest one and PushKey writes count_ places after it,
 * modulo kCapacity, while the waiting methods leave the byte for TryPop to take.
 */
#include "window/key_queue.h"

void KeyQueue::DropOldestLocked() {
  const uint8_t oldest = bytes_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  // A 0 and its scan code leave together; a scan code left alone at the head would read as a
  // character, 72 as "H".
  if (oldest == 0 && count_ > 0) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
}

void KeyQueue::PushKey(const uint8_t* bytes, int count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; ++i) {
      if (count_ == kCapacity) DropOldestLocked();
      bytes_[(head_ + count_) % kCapacity] = bytes[i];
      ++count_;
    }
  }
  ready_.notify_all();
}

bool KeyQueue::TryPop(uint8_t* byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  *byte = bytes_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

void KeyQueue::WaitNotEmpty() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return count_ > 0; });
}

bool KeyQueue::WaitNotEmptyFor(std::chrono::microseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ready_.wait_for(lock, limit, [this] { return count_ > 0; });
}

void KeyQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  head_ = 0;
  count_ = 0;
}
