// Key codes as the viewers compare them, and the one way they read a key.
#pragma once

#include <cstdint>

namespace key {
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;
// Scan codes that follow the 0 of an extended key.
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kUp = 72;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kDown = 80;
constexpr uint8_t kCloseBox = 107;
}  // namespace key

// Waits for a key and returns its code: the character code of an ordinary key
// or the scan code that follows the 0 of an extended key. The two are not
// told apart, so "H" acts like Up.
uint8_t ReadKey();
