// Where the picture lands in the window, on either path: the fit to the
// window, the position of each picture column and row, and which of them the
// fast drawing plots.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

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
