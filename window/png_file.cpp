/*
 * Writes pictures row by row through libpng and reads them through its simplified interface,
 * turning a failure of either into false.
 */
#include "window/png_file.h"

#include <png.h>

#include <cstdio>

bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value; that skips the writing and
  // leaves ok false, and the clean-up below still runs.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Snapshots are written at every wait point; speed matters more than size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // The close comes first so that it happens whatever ok holds; buffered bytes may be written only
  // now, so a failing close counts as a failed write.
  return std::fclose(file) == 0 && ok;
}

bool ReadPngFile(const char* path, std::vector<uint8_t>* rgb, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // Set before the size is taken, since PNG_IMAGE_SIZE depends on it: three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}
