// Drawing on the path of every scan: an MCU's pixels in the picture's
// colours, the picture's plotted lines, and each MCU reconstructed from the
// coefficient store.
#include "jpeg/jpeg_every_picture.h"

#include <algorithm>

#include "jpeg/jpeg_colour.h"
#include "jpeg/jpeg_every_store.h"
#include "jpeg/jpeg_exif.h"
#include "jpeg/jpeg_placement.h"
#include "jpeg/jpeg_reconstruct.h"
#include "window/graph_window.h"

// --- Colour -------------------------------------------------------------------------

namespace {

// The loop over an MCU's plotted pixels, with the conversion chosen once for
// the MCU: `colour(x, y)` gives a pixel's red, green and blue.
template <typename Colour>
void PlotPixels(JpegDecoderState& state, int32_t mcuX, int32_t mcuY, const int* rows, int rowCount,
                const int* columns, int columnCount, Colour colour) {
  const int16_t* columnPositions = state.placement.columnPositions + mcuX;
  const int16_t* rowPositions = state.placement.rowPositions + mcuY;
  // A picture turned a quarter: its columns land on window rows.
  const bool swapped = SwapsAxes(state.placement.orientation);
  for (int i = 0; i < rowCount; ++i) {
    const int y = rows[i];
    for (int j = 0; j < columnCount; ++j) {
      const int x = columns[j];
      const RgbSample rgb = colour(x, y);
      const uint32_t pixel = MakeRgbColor(rgb.red, rgb.green, rgb.blue);
      if (swapped)
        PlotPixel(rowPositions[y], columnPositions[x], pixel);
      else
        PlotPixel(columnPositions[x], rowPositions[y], pixel);
    }
  }
}

}  // namespace

void PlotPictureMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY, const int* rows,
                    int rowCount, const int* columns, int columnCount) {
  const JpegPicture& picture = state.picture;
  // Component c's sample for MCU pixel (x, y): repeated over the pixels its
  // factors leave it.
  auto sample = [&picture](int c, int x, int y) -> int {
    const JpegPictureComponent& component = picture.components[c];
    return picture.planes[c][component.sampleRow[y]][component.sampleColumn[x]];
  };
  auto plot = [&](auto colour) {
    PlotPixels(state, mcuX, mcuY, rows, rowCount, columns, columnCount, colour);
  };
  switch (picture.colour) {
    case JpegColourSpace::kGrey:
      plot([&](int x, int y) {
        const uint8_t level = static_cast<uint8_t>(sample(1, x, y));
        return RgbSample{level, level, level};
      });
      break;
    case JpegColourSpace::kYCbCr:
      plot([&](int x, int y) {
        return YCbCrToRgb(sample(1, x, y), sample(2, x, y), sample(3, x, y));
      });
      break;
    case JpegColourSpace::kRgb:
      plot([&](int x, int y) {
        return RgbSample{static_cast<uint8_t>(sample(1, x, y)),
                         static_cast<uint8_t>(sample(2, x, y)),
                         static_cast<uint8_t>(sample(3, x, y))};
      });
      break;
    case JpegColourSpace::kCmyk:
      plot([&](int x, int y) {
        return CmykToRgb(sample(1, x, y), sample(2, x, y), sample(3, x, y), sample(4, x, y));
      });
      break;
    case JpegColourSpace::kInvertedCmyk:
      plot([&](int x, int y) {
        return InvertedCmykToRgb(sample(1, x, y), sample(2, x, y), sample(3, x, y),
                                 sample(4, x, y));
      });
      break;
    case JpegColourSpace::kYcck:
      plot([&](int x, int y) {
        return YcckToRgb(sample(1, x, y), sample(2, x, y), sample(3, x, y), sample(4, x, y));
      });
      break;
  }
}

// --- Lines --------------------------------------------------------------------------

namespace {

// The one picture line that the finished page shows at each window line: of
// those that land there, the ones of the last MCU to be drawn, and of them
// the first, which its MCU plots last.
void PlanFinalPixels(const int16_t* positions, int32_t count, int32_t mcuSize, int32_t windowSize,
                     bool* plotted) {
  // The window is 800 x 600: these stay on the stack, and the store stays
  // the picture's one allocation.
  constexpr int32_t kMostWindowLines = 2048;
  int32_t lastMcu[kMostWindowLines];
  int32_t shown[kMostWindowLines];
  windowSize = std::min(windowSize, kMostWindowLines);
  std::fill_n(lastMcu, windowSize, -1);
  std::fill_n(shown, windowSize, -1);
  for (int32_t i = 0; i < count; ++i) {
    plotted[i] = false;
    const int32_t p = positions[i];
    if (p < 0 || p >= windowSize || lastMcu[p] == i / mcuSize) continue;
    lastMcu[p] = i / mcuSize;
    shown[p] = i;
  }
  for (int32_t p = 0; p < windowSize; ++p)
    if (shown[p] >= 0) plotted[shown[p]] = true;
}

// Bit i of masks[m]: plotted[m * mcuSize + i].
void MaskPlottedLines(const bool* plotted, int32_t count, int32_t mcuSize, uint32_t* masks) {
  for (int32_t m = 0; m * mcuSize < count; ++m) {
    uint32_t mask = 0;
    for (int32_t i = 0; i < mcuSize && m * mcuSize + i < count; ++i)
      if (plotted[m * mcuSize + i]) mask |= 1u << i;
    masks[m] = mask;
  }
}

}  // namespace

void PlanPlottedLines(JpegDecoderState& state, bool finalOnly) {
  const JpegFrame& frame = state.frame;
  JpegPicture& picture = state.picture;
  JpegPlacement& placement = state.placement;
  if (finalOnly) {
    const bool swapped = SwapsAxes(placement.orientation);
    PlanFinalPixels(placement.columnPositions, frame.frameWidth, picture.mcuWidth,
                    (swapped ? GraphMaxY() : GraphMaxX()) + 1, placement.reads.columnPlotted);
    PlanFinalPixels(placement.rowPositions, frame.frameHeight, picture.mcuHeight,
                    (swapped ? GraphMaxX() : GraphMaxY()) + 1, placement.reads.rowPlotted);
  } else {
    PlanCoveredLines(frame, picture.mcuWidth, picture.mcuHeight, placement);
  }
  MaskPlottedLines(placement.reads.columnPlotted, frame.frameWidth, picture.mcuWidth,
                   picture.columnMasks);
  MaskPlottedLines(placement.reads.rowPlotted, frame.frameHeight, picture.mcuHeight,
                   picture.rowMasks);
}

namespace {

// The lines of an MCU that `mask` selects, from the last back.
int LinesOfMask(uint32_t mask, int* lines) {
  int count = 0;
  for (; mask != 0; ++count) {
    lines[count] = 31 - __builtin_clz(mask);
    mask &= ~(1u << lines[count]);
  }
  return count;
}

// Every line of an MCU that lies within the picture.
uint32_t AllLines(int32_t count) {
  return count >= 32 ? ~0u : (1u << count) - 1;
}

// Whether DrawPictureMcu plots every pixel: the plain form does, but a
// sparse store holds only the blocks of the planned pixels.
bool DrawsEveryPixel(const JpegDecoderState& state) {
  return state.plain && state.picture.store.mode != JpegStoreMode::kSparse;
}

}  // namespace

bool DrawPictureMcu(JpegDecoderState& state, int32_t mx, int32_t my) {
  const JpegFrame& frame = state.frame;
  JpegPicture& picture = state.picture;
  const int32_t mcuX = mx * picture.mcuWidth;
  const int32_t mcuY = my * picture.mcuHeight;
  const int width = std::min<int32_t>(picture.mcuWidth, frame.frameWidth - mcuX);
  const int height = std::min<int32_t>(picture.mcuHeight, frame.frameHeight - mcuY);
  // A sparse store holds only the blocks of the planned pixels.
  const bool every = DrawsEveryPixel(state);
  int rows[32], columns[32];
  const int rowCount = LinesOfMask(every ? AllLines(height) : picture.rowMasks[my], rows);
  const int columnCount = LinesOfMask(every ? AllLines(width) : picture.columnMasks[mx], columns);
  if (rowCount == 0 || columnCount == 0) return false;

  static const int16_t kZeroBlock[64] = {};
  for (int c = 1; c <= picture.componentCount; ++c) {
    const JpegPictureComponent& component = picture.components[c];
    // The plane rows and columns that the plotted pixels read.
    uint32_t rowsRead = 0, columnsRead = 0;
    for (int i = 0; i < rowCount; ++i) rowsRead |= 1u << component.sampleRow[rows[i]];
    for (int i = 0; i < columnCount; ++i) columnsRead |= 1u << component.sampleColumn[columns[i]];
    for (int j = 0; j < component.v; ++j) {
      const unsigned blockRows = (rowsRead >> (8 * j)) & 0xFF;
      if (blockRows == 0) continue;
      for (int i = 0; i < component.h; ++i) {
        const unsigned blockColumns = (columnsRead >> (8 * i)) & 0xFF;
        if (blockColumns == 0) continue;
        const int16_t* block = StoredBlock(picture, c, mx * component.h + i, my * component.v + j);
        if (!block) block = kZeroBlock;
        uint8_t* samples = &picture.planes[c][8 * j][8 * i];
        if (state.plain)
          state.plain->reconstructStoredBlock(state.tables, block, component.quant, 0xFF, 0xFF,
                                              samples, 32);
        else
          ReconstructStoredBlockFast(state.fast, block, component.quant, blockRows, blockColumns,
                                     samples, 32);
      }
    }
  }
  PlotPictureMcu(state, mcuX, mcuY, rows, rowCount, columns, columnCount);
  return true;
}

bool DrawStoredPicture(JpegDecoderState& state) {
  JpegPicture& picture = state.picture;
  const bool every = DrawsEveryPixel(state);
  for (int32_t my = 0; my < picture.mcusDown; ++my) {
    const int64_t rowStart = int64_t{my} * picture.mcusAcross;
    if (rowStart >= picture.mcusWithData) break;
    // Most MCU rows of a picture much larger than the window plot nothing.
    if (!every && picture.rowMasks[my] == 0) continue;
    for (int32_t mx = 0; mx < picture.mcusAcross && rowStart + mx < picture.mcusWithData; ++mx) {
      // A key is looked for after every MCU that plotted pixels, as the
      // first-scan path does after each of its MCUs.
      if (DrawPictureMcu(state, mx, my) && KeyWaiting(KeyPoll::kAtWork)) {
        picture.keyPressed = true;
        return false;
      }
    }
  }
  return true;
}
