// Colour: YCbCr, CMYK and YCCK samples to the window's red, green and blue,
// for both paths.
#pragma once

#include <cstdint>

struct RgbSample {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Integer arithmetic with divisions by 100 that truncate toward zero, each
// channel then clamped.
inline RgbSample YCbCrToRgb(int y, int cb, int cr) {
  auto clamp = [](int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  };
  return {clamp(y + 140 * (cr - 128) / 100), clamp(y - (34 * (cb - 128) + 71 * (cr - 128)) / 100),
          clamp(y + 177 * (cb - 128) / 100)};
}

// a * b / 255 to the nearest integer, for levels 0-255.
inline uint8_t ScaleLevel(int a, int b) {
  const int product = a * b + 128;
  return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

// CMYK as Adobe writes it, 255 for no ink: each colour is what its ink and
// the black leave of the light.
inline RgbSample InvertedCmykToRgb(int c, int m, int y, int k) {
  return {ScaleLevel(c, k), ScaleLevel(m, k), ScaleLevel(y, k)};
}

// CMYK with 0 for no ink.
inline RgbSample CmykToRgb(int c, int m, int y, int k) {
  return InvertedCmykToRgb(255 - c, 255 - m, 255 - y, 255 - k);
}

// YCCK: CMYK as Adobe writes it (255 for no ink) whose C, M and Y are 255
// minus the red, green and blue of a YCbCr triple, converted with
// YCbCrToRgb as YCbCr is; K as it is.
inline RgbSample YcckToRgb(int y, int cb, int cr, int k) {
  const RgbSample inks = YCbCrToRgb(y, cb, cr);
  return InvertedCmykToRgb(255 - inks.red, 255 - inks.green, 255 - inks.blue, k);
}
