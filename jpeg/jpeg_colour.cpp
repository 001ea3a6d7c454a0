// Plotting an MCU of the path of every scan in its colours.
#include "jpeg/jpeg_colour.h"

#include "window/graph_window.h"

namespace {

// The loop over an MCU's plotted pixels, with the conversion chosen once for
// the MCU: `colour(x, y)` gives a pixel's red, green and blue.
template <typename Colour>
void PlotPixels(JpegDecoderState& state, int32_t mcuX, int32_t mcuY, const int* rows, int rowCount,
                const int* columns, int columnCount, Colour colour) {
  const int16_t* columnPositions = state.placement.columnPositions + mcuX;
  const int16_t* rowPositions = state.placement.rowPositions + mcuY;
  for (int i = 0; i < rowCount; ++i) {
    const int y = rows[i];
    for (int j = 0; j < columnCount; ++j) {
      const int x = columns[j];
      const RgbSample rgb = colour(x, y);
      PlotPixel(columnPositions[x], rowPositions[y], MakeRgbColor(rgb.red, rgb.green, rgb.blue));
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
