// The key codes the window queues, as the programs compare them.
//
// An ordinary key gives its character code; a key without a character gives
// 0 and then one of the PC scan codes below. Programs read the byte after a 0
// and compare both kinds against one set of codes, so a character with the
// same code as a scan code ("H" and Up, both 72) acts like the key.
#pragma once

#include <cstdint>

namespace key {
// Character codes.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;
// Scan codes that follow the 0 of an extended key.
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF9 = 67;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
// The window's close box: 0, then this.
constexpr uint8_t kCloseBox = 107;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
}  // namespace key
