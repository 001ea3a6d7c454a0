// The drawing of the first-scan path: the conversion of an MCU's samples
// from YCbCr to RGB and the plotting of its pixels, with the plans of what
// each MCU row and column reads and plots.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_placement.h"
#include "jpeg/jpeg_state.h"

// --- Plans --------------------------------------------------------------------------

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
void ComputeChromaOffsets(const McuSamples& samples, int columns, JpegFastTables& fast);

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
