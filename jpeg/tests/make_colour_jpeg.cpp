// make-colour-jpeg: encodes a PPM picture with libjpeg-turbo's library in
// the colours cjpeg does not write, for the test fixtures
// (scripts/make-jpeg-pictures.sh):
//
//   make-colour-jpeg KIND IN.ppm OUT.jpg
//
// KIND is one of
//   cmyk                CMYK as Adobe writes it (255 for no ink), with Adobe's segment
//   ycck                the same as YCCK (Adobe's transform 2)
//   cmyk-without-adobe  CMYK with 0 for no ink, and no Adobe segment
//   rgb-by-ids          RGB told only by the component identifiers 'R', 'G', 'B'
//
// The inks of a pixel are C = 255 - red, M = 255 - green, Y = 255 - blue,
// with their common part moved to K.
#include <stdio.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// A plain (P3) or raw (P6) PPM with 255 levels.
Ppm ReadPpm(const char* path) {
  Ppm ppm;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int levels = 0;
  in >> magic >> ppm.width >> ppm.height >> levels;
  if (!in || (magic != "P3" && magic != "P6") || levels != 255 || ppm.width <= 0 ||
      ppm.height <= 0) {
    std::fprintf(stderr, "make-colour-jpeg: %s is no PPM of 255 levels\n", path);
    std::exit(1);
  }
  ppm.rgb.resize(static_cast<size_t>(ppm.width) * ppm.height * 3);
  if (magic == "P6") {
    in.get();
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
  } else {
    for (unsigned char& level : ppm.rgb) {
      int value = 0;
      in >> value;
      level = static_cast<unsigned char>(value);
    }
  }
  if (!in) {
    std::fprintf(stderr, "make-colour-jpeg: %s ends early\n", path);
    std::exit(1);
  }
  return ppm;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(
        stderr, "usage: make-colour-jpeg cmyk|ycck|cmyk-without-adobe|rgb-by-ids IN.ppm OUT.jpg\n");
    return 2;
  }
  const std::string kind = argv[1];
  const bool rgb = kind == "rgb-by-ids";
  const bool inverted = kind == "cmyk" || kind == "ycck";
  if (!rgb && !inverted && kind != "cmyk-without-adobe") {
    std::fprintf(stderr, "make-colour-jpeg: unknown kind %s\n", argv[1]);
    return 2;
  }
  const Ppm ppm = ReadPpm(argv[2]);
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(ppm.width);
  info.image_height = static_cast<JDIMENSION>(ppm.height);
  info.input_components = rgb ? 3 : 4;
  info.in_color_space = rgb ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, kind == "ycck" ? JCS_YCCK : rgb ? JCS_RGB : JCS_CMYK);
  if (kind == "cmyk-without-adobe" || rgb) info.write_Adobe_marker = FALSE;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(ppm.width) * info.input_components);
  while (info.next_scanline < info.image_height) {
    const unsigned char* pixels = &ppm.rgb[static_cast<size_t>(info.next_scanline) * ppm.width * 3];
    for (int x = 0; x < ppm.width; ++x) {
      const unsigned char* pixel = pixels + 3 * x;
      if (rgb) {
        std::memcpy(&row[3 * x], pixel, 3);
        continue;
      }
      const int c = 255 - pixel[0], m = 255 - pixel[1], y = 255 - pixel[2];
      const int k = std::min({c, m, y});
      const int inks[4] = {c - k, m - k, y - k, k};
      for (int i = 0; i < 4; ++i)
        row[4 * x + i] = static_cast<unsigned char>(inverted ? 255 - inks[i] : inks[i]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
  return 0;
}
