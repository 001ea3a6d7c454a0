// The fit to the window and the tables that place every picture column and
// row.
#include "jpeg/jpeg_placement.h"

#include "window/graph_window.h"

// Extended precision matters here: with double arithmetic some columns of
// common picture sizes (column 700 of an 800x600 picture) land one pixel over.
void ComputeFitToWindow(const JpegFrame& frame, JpegPlacement& placement) {
  const long double maxX = GraphMaxX();
  const long double maxY = GraphMaxY();
  const long double width = frame.frameWidth;
  const long double height = frame.frameHeight;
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
  for (int32_t x = 0; x < frame.frameWidth; ++x)
    placement.columnPositions[x] = PlaceColumn(placement, x);
  for (int32_t y = 0; y < frame.frameHeight; ++y)
    placement.rowPositions[y] = PlaceRow(placement, y);
}

void PlanCoveredLines(const JpegFrame& frame, int32_t mcuWidth, int32_t mcuHeight,
                      JpegPlacement& placement) {
  const bool all = GraphTracing();
  PlanCoveredPixels(placement.columnPositions, frame.frameWidth, mcuWidth,
                    all ? 0 : GraphMaxX() + 1, placement.reads.columnPlotted);
  PlanCoveredPixels(placement.rowPositions, frame.frameHeight, mcuHeight, all ? 0 : GraphMaxY() + 1,
                    placement.reads.rowPlotted);
}
