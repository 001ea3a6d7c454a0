// The fit to the window and the tables that place every picture column and
// row.
#include "jpeg/jpeg_placement.h"

#include <utility>

#include "jpeg/jpeg_exif.h"
#include "window/graph_window.h"

// Extended precision matters here: with double arithmetic some columns of
// common picture sizes (column 700 of an 800x600 picture) land one pixel over.
void ComputeFitToWindow(const JpegFrame& frame, JpegPlacement& placement) {
  const long double maxX = GraphMaxX();
  const long double maxY = GraphMaxY();
  // A picture turned a quarter is fitted as it stands.
  const bool swapped = SwapsAxes(placement.orientation);
  const long double width = swapped ? frame.frameHeight : frame.frameWidth;
  const long double height = swapped ? frame.frameWidth : frame.frameHeight;
  const long double scaleX = width > maxX ? maxX / width : 1.0L;
  const long double scaleY = height > maxY ? maxY / height : 1.0L;
  placement.drawScale = static_cast<double>(std::min(scaleX, scaleY));
  placement.drawOffsetX = static_cast<double>((maxX - width * placement.drawScale) / 2);
  placement.drawOffsetY = static_cast<double>((maxY - height * placement.drawScale) / 2);
}

int16_t PlaceColumn(const JpegPlacement& placement, int32_t x) {
  const long double position =
      static_cast<long double>(x) * placement.drawScale + placement.drawOffsetX;
  return static_cast<int16_t>(static_cast<int64_t>(position));
}

int16_t PlaceRow(const JpegPlacement& placement, int32_t y) {
  const long double position =
      static_cast<long double>(y) * placement.drawScale + placement.drawOffsetY;
  return static_cast<int16_t>(static_cast<int64_t>(position));
}

namespace {

// A picture larger than the window puts several columns (and rows) on one
// window column. An MCU is drawn from its last row and column back, with no
// other operation in between, so of the columns of one MCU that land on the
// same window column only the first one's pixels remain once the MCU is done;
// a column outside the window leaves nothing. Plotting only the others gives
// the same page after every MCU. `windowSize` 0 plots every column.
void PlanCoveredPixels(const int16_t* positions, int32_t count, int32_t mcuSize, int32_t windowSize,
                       bool* plotted) {
  for (int32_t i = 0; i < count; ++i) {
    bool plot = windowSize == 0 || (positions[i] >= 0 && positions[i] < windowSize);
    for (int32_t j = i - i % mcuSize; plot && windowSize != 0 && j < i; ++j)
      plot = positions[j] != positions[i];
    plotted[i] = plot;
  }
}

}  // namespace

void PlacePictureLines(const JpegFrame& frame, JpegPlacement& placement) {
  const uint8_t orientation = placement.orientation;
  if (orientation <= 1) {
    for (int32_t x = 0; x < frame.frameWidth; ++x)
      placement.columnPositions[x] = PlaceColumn(placement, x);
    for (int32_t y = 0; y < frame.frameHeight; ++y)
      placement.rowPositions[y] = PlaceRow(placement, y);
    return;
  }
  // The tag may come after the frame header: the fit again, as the picture
  // stands. A column of the picture becomes a column of the turned one, or
  // a row where the axes swap, whatever the row; a row likewise.
  ComputeFitToWindow(frame, placement);
  const bool swapped = SwapsAxes(orientation);
  const int32_t width = frame.frameWidth, height = frame.frameHeight;
  for (int32_t x = 0; x < width; ++x) {
    const TurnedPoint p = TurnPoint(orientation, width, height, x, 0);
    placement.columnPositions[x] = swapped ? PlaceRow(placement, p.y) : PlaceColumn(placement, p.x);
  }
  for (int32_t y = 0; y < height; ++y) {
    const TurnedPoint p = TurnPoint(orientation, width, height, 0, y);
    placement.rowPositions[y] = swapped ? PlaceColumn(placement, p.x) : PlaceRow(placement, p.y);
  }
}

void PlanCoveredLines(const JpegFrame& frame, int32_t mcuWidth, int32_t mcuHeight,
                      JpegPlacement& placement) {
  // The window's size is asked only when it is needed: the trace holds the
  // calls.
  int32_t columnsTo = 0, rowsTo = 0;
  if (!GraphTracing()) {
    columnsTo = GraphMaxX() + 1;
    rowsTo = GraphMaxY() + 1;
    // A picture turned a quarter puts its columns on window rows.
    if (SwapsAxes(placement.orientation)) std::swap(columnsTo, rowsTo);
  }
  PlanCoveredPixels(placement.columnPositions, frame.frameWidth, mcuWidth, columnsTo,
                    placement.reads.columnPlotted);
  PlanCoveredPixels(placement.rowPositions, frame.frameHeight, mcuHeight, rowsTo,
                    placement.reads.rowPlotted);
}
