// libjpeg-turbo's decode of a file, as the reference the decoder's pictures
// are measured against: the picture pixel that lands on each window pixel,
// and the peak signal-to-noise ratio of the window's page against it.
#pragma once

#include <stdio.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "window/graph_inspect.h"

struct Picture {
  int width = 0;
  int height = 0;
  // The file's MCU in pixels: the decoder draws MCU after MCU, so it decides
  // which of the picture pixels that land on one window pixel is seen.
  int mcuWidth = 8;
  int mcuHeight = 8;
  std::vector<uint8_t> rgb;
};

// CMYK to red, green and blue, each colour what its ink and the black leave
// of the light; Adobe writes the levels inverted (255 for no ink).
inline void CmykToRgb(const uint8_t* cmyk, bool inverted, uint8_t* rgb) {
  for (int i = 0; i < 3; ++i) {
    const double ink = inverted ? cmyk[i] : 255 - cmyk[i];
    const double black = inverted ? cmyk[3] : 255 - cmyk[3];
    rgb[i] = static_cast<uint8_t>(std::lround(ink * black / 255));
  }
}

// Warnings (a file cut short, a restart marker missing) are expected of some
// files here.
inline void NoMessage(j_common_ptr) {}

// Chroma is repeated, not interpolated, as this decoder does; the accurate
// integer transform. CMYK and YCCK files are decoded to CMYK and converted
// here.
inline Picture DecodeWithLibjpeg(const std::string& path) {
  Picture picture;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return picture;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.output_message = NoMessage;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // A one-component scan is a block per MCU, whatever its factors say.
  if (info.num_components > 1) {
    picture.mcuWidth = 8 * info.max_h_samp_factor;
    picture.mcuHeight = 8 * info.max_v_samp_factor;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.do_fancy_upsampling = FALSE;
  info.dct_method = JDCT_ISLOW;
  // A progressive file cut short is drawn from the coefficients that came,
  // not smoothed between blocks.
  info.do_block_smoothing = FALSE;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
  while (info.output_scanline < info.output_height) {
    uint8_t* rgb =
        picture.rgb.data() + static_cast<size_t>(info.output_scanline) * picture.width * 3;
    JSAMPROW rows[1] = {cmyk ? row.data() : rgb};
    jpeg_read_scanlines(&info, rows, 1);
    if (cmyk)
      for (int x = 0; x < picture.width; ++x)
        CmykToRgb(&row[4 * x], info.saw_Adobe_marker, rgb + 3 * x);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
  return picture;
}

// Where stored pixel (x, y) of a picture of width by height is seen once the
// picture is turned as its Exif orientation tag says. The tag names the
// sides on which the stored picture's first row and first column are seen:
// 1 top and left, 2 top and right, 3 bottom and right, 4 bottom and left,
// 5 left and top, 6 right and top, 7 right and bottom, 8 left and bottom.
struct SeenAt {
  int x, y;
};
inline SeenAt SeenPoint(int orientation, int width, int height, int x, int y) {
  enum Side { kTop, kBottom, kLeft, kRight };
  static const Side kFirstRow[9] = {kTop,  kTop,   kTop,   kBottom, kBottom,
                                    kLeft, kRight, kRight, kLeft};
  static const Side kFirstColumn[9] = {kLeft, kLeft, kRight,  kRight, kLeft,
                                       kTop,  kTop,  kBottom, kBottom};
  const int o = orientation >= 1 && orientation <= 8 ? orientation : 1;
  if (kFirstRow[o] == kTop || kFirstRow[o] == kBottom)
    return {kFirstColumn[o] == kLeft ? x : width - 1 - x,
            kFirstRow[o] == kTop ? y : height - 1 - y};
  return {kFirstRow[o] == kLeft ? y : height - 1 - y, kFirstColumn[o] == kTop ? x : width - 1 - x};
}

// The picture as it is seen with the orientation.
inline Picture TurnedPicture(const Picture& stored, int orientation) {
  const bool swapped = orientation >= 5 && orientation <= 8;
  Picture seen = stored;
  seen.width = swapped ? stored.height : stored.width;
  seen.height = swapped ? stored.width : stored.height;
  for (int y = 0; y < stored.height; ++y)
    for (int x = 0; x < stored.width; ++x) {
      const SeenAt p = SeenPoint(orientation, stored.width, stored.height, x, y);
      std::copy_n(&stored.rgb[(static_cast<size_t>(y) * stored.width + x) * 3], 3,
                  &seen.rgb[(static_cast<size_t>(p.y) * seen.width + p.x) * 3]);
    }
  return seen;
}

// The picture pixel that ends up on each window pixel: the last one plotted
// there, following the decoder's order (MCU after MCU of the stored picture,
// rows and columns of an MCU from the last back) and its placement of the
// picture as it is seen, in extended precision: an index into the picture
// seen with the orientation. -1 where no pixel lands.
inline std::vector<int> LastPlotted(int width, int height, int mcuWidth, int mcuHeight,
                                    int orientation = 1) {
  const bool swapped = orientation >= 5 && orientation <= 8;
  const int seenWidth = swapped ? height : width, seenHeight = swapped ? width : height;
  const long double maxX = 799, maxY = 599;
  const long double sx = seenWidth > maxX ? maxX / seenWidth : 1.0L;
  const long double sy = seenHeight > maxY ? maxY / seenHeight : 1.0L;
  const double scale = static_cast<double>(std::min(sx, sy));
  const double offsetX =
      static_cast<double>((maxX - seenWidth * static_cast<long double>(scale)) / 2);
  const double offsetY =
      static_cast<double>((maxY - seenHeight * static_cast<long double>(scale)) / 2);
  std::vector<int> source(800 * 600, -1);
  for (int mcuY = 0; mcuY < height; mcuY += mcuHeight)
    for (int mcuX = 0; mcuX < width; mcuX += mcuWidth)
      for (int y = std::min(mcuY + mcuHeight, height) - 1; y >= mcuY; --y)
        for (int x = std::min(mcuX + mcuWidth, width) - 1; x >= mcuX; --x) {
          const SeenAt p = SeenPoint(orientation, width, height, x, y);
          const auto wx = static_cast<int>(static_cast<long double>(p.x) * scale + offsetX);
          const auto wy = static_cast<int>(static_cast<long double>(p.y) * scale + offsetY);
          source[wy * 800 + wx] = p.y * seenWidth + p.x;
        }
  return source;
}

// Of the pixels that `source` gives a picture pixel for, and only those
// drawn over `unpainted` when it is given.
inline double Psnr(const Picture& reference, const std::vector<int>& source,
                   const uint32_t* unpainted = nullptr) {
  double squares = 0;
  long samples = 0;
  for (int i = 0; i < 800 * 600; ++i) {
    if (source[i] < 0) continue;
    if (unpainted && GraphPagePixel(0, i % 800, i / 800) == *unpainted) continue;
    const uint32_t pixel = GraphPagePixel(0, i % 800, i / 800);
    for (int c = 0; c < 3; ++c) {
      const double difference =
          double((pixel >> (8 * c)) & 0xFF) - reference.rgb[source[i] * 3 + c];
      squares += difference * difference;
      ++samples;
    }
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

// Draws the file on page 0 of the open window and measures the page against
// libjpeg-turbo's decode; mcuWidth and mcuHeight 0 take the file's own MCU.
// The reference's width is 0 when libjpeg-turbo could not read the file.
inline double DrawnPsnr(const std::string& path, Picture* reference, int mcuWidth = 0,
                        int mcuHeight = 0) {
  *reference = DecodeWithLibjpeg(path);
  if (reference->width == 0) return 0;
  DrawJpegFile(path.c_str(), 0, {});
  return Psnr(*reference, LastPlotted(reference->width, reference->height,
                                      mcuWidth ? mcuWidth : reference->mcuWidth,
                                      mcuHeight ? mcuHeight : reference->mcuHeight));
}
