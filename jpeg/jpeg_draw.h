// Colour and placement: where the picture lands in the window, the
// conversion of an MCU's samples from YCbCr to RGB, and the plotting of its
// pixels.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// --- Placement ----------------------------------------------------------------------

// drawScale, drawOffsetX and drawOffsetY for the frame: a picture larger than
// the window is shrunk to fit GraphMaxX by GraphMaxY keeping its aspect, and
// every picture is centred.
void ComputeFitToWindow(const JpegFrame& frame, JpegPlacement& placement);
// The window position of picture column x and row y.
int16_t PlaceColumn(const JpegPlacement& placement, int32_t x);
int16_t PlaceRow(const JpegPlacement& placement, int32_t y);

// The window column of every picture column and the row of every row
// (placement.columnPositions, rowPositions): two long double products per
// pixel cost more than the rest of its drawing, so they are done once per
// line.
void PlacePictureLines(const JpegFrame& frame, JpegPlacement& placement);
// placement.reads.columnPlotted and rowPlotted, for MCUs of mcuWidth by
// mcuHeight pixels: whether the fast drawing plots each picture column and
// row. Of the columns of one MCU that land on the same window column only
// the first is plotted, for it alone remains once the MCU is drawn from its
// last column back; none outside the window. Every one when the window's
// calls are traced, so that the trace holds every call.
void PlanCoveredLines(const JpegFrame& frame, int32_t mcuWidth, int32_t mcuHeight,
                      JpegPlacement& placement);

// The tables the fast drawing works from, made when the scan starts: where
// each picture column and row lands and whether it is plotted, and where
// each pixel of an MCU takes its chroma from.
void PrepareFastDrawing(JpegDecoderState& state);
// The McuBuffer rows of each scan component (bit r of rowsRead[k]: row r)
// that the fast drawing reads in the MCUs of the row at mcuY: every one
// unless it plots only the pixels the page keeps.
void RowsRead(const JpegReadPlan& plan, const JpegFrame& frame, const JpegScan& scan,
              const JpegFastTables& fast, int32_t mcuY, uint16_t (&rowsRead)[4]);
// The McuBuffer columns of each scan component that it reads in the MCUs of
// MCU column `column`, when it plots only the pixels the page keeps.
void ColumnsRead(const JpegReadPlan& plan, const JpegFrame& frame, const JpegScan& scan,
                 int32_t column, uint16_t (&columnsRead)[4]);
// rowsRead for the MCU row at mcuY, and the column plan (`column`) of the
// MCUs of MCU column `column`: the McuBuffer rows and columns of each
// component that the fast drawing reads, and those it plots.
void PlanRowsRead(JpegDecoderState& state, int32_t mcuY);
void PlanColumnsRead(JpegDecoderState& state, int32_t column);

// --- Colour -------------------------------------------------------------------------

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

// value / 100, truncated toward zero, for |value| < 32768 (the colour
// conversion's sums stay within 22656): 5243 / 2^19 exceeds 1/100 by 2.3e-7,
// which adds under 0.008 to a quotient whose fraction is at most 0.99.
// Unlike the division, it vectorises with 32-bit lanes.
inline int32_t DivideBy100(int32_t value) {
  const int32_t magnitude = value < 0 ? -value : value;
  const int32_t quotient = (magnitude * 5243) >> 19;
  return value < 0 ? -quotient : quotient;
}

// The red, green and blue offsets that the chroma samples at McuBuffer[x][y]
// add to a pixel's Y (the green one subtracted), as chromaOffsets[][16x + y],
// for the first `columns` columns: YCbCrToRgb split in two.
void ComputeChromaOffsets(JpegDecoderState& state, int columns);

// YCbCrToRgb for `count` pixels whose levels are given as 16-bit numbers,
// 16 at a time (so up to 15 more are read and written), as colour values of
// an RGB window (red | green << 8 | blue << 16). Only with AVX2 (HaveAvx2).
void ConvertYCbCrAvx2(int count, const int16_t* luma, const int16_t* cb, const int16_t* cr,
                      uint32_t* rgb);

// --- Drawing ------------------------------------------------------------------------

// Converts the MCU at picture position (mcuX, mcuY) and plots its pixels
// that lie within the picture, each with MakeRgbColor and PlotPixel. The fast
// form (unless the plain stages are handed in) places pixels through the
// tables of PrepareFastDrawing and, when the calls are not traced, plots
// only those the page keeps.
void DrawMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY);
