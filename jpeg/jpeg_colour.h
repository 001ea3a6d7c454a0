// Colour on the path of every scan: greyscale, YCbCr, RGB, CMYK and YCCK
// samples to the window's red, green and blue, and the plotting of an MCU's
// pixels from the component planes.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_draw.h"
#include "jpeg/jpeg_state.h"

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

// Plots the pixels of the MCU at picture position (mcuX, mcuY) at rows[] and
// columns[] (MCU rows and columns, from the last back) with MakeRgbColor and
// PlotPixel, each converted from the samples of picture.planes its
// component's sampleRow and sampleColumn point to.
void PlotPictureMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY, const int* rows,
                    int rowCount, const int* columns, int columnCount);
