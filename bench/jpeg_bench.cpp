// Decodes the same JPEG files with DrawJpegFile into an off-screen page and
// with libjpeg-turbo into memory, and prints megapixels per second for each
// and their ratio. Usage: jpeg-bench FILE.jpg...
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "window/graph_window.h"

namespace {

constexpr int kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// libjpeg-turbo's full decode of the file into one RGB buffer; returns the
// picture's width and height.
void DecodeWithLibjpeg(const char* path, std::vector<unsigned char>& pixels, int* width,
                       int* height) {
  FILE* file = std::fopen(path, "rb");
  if (!file) std::exit(2);
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  pixels.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &pixels[stride * info.output_scanline];
    jpeg_read_scanlines(&info, &row, 1);
  }
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: jpeg-bench FILE.jpg...\n");
    return 2;
  }
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_TRACE");
  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  // As jpeg-open draws: comment bytes filtered, no wait loop.
  JpegDrawOptions options;
  options.keepCommentBytes = false;
  const int16_t currentPage = 0;

  std::printf("%-28s %11s %8s %14s %14s %7s\n", "file", "size", "MP", "ours MP/s", "libjpeg MP/s",
              "ratio");
  double oursTotal = 0, peerTotal = 0, pixelsTotal = 0;
  std::vector<unsigned char> pixels;
  for (int i = 1; i < argc; ++i) {
    int width = 0, height = 0;
    double peer = 1e30, ours = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      DecodeWithLibjpeg(argv[i], pixels, &width, &height);
      peer = std::min(peer, Seconds(start));
      start = std::chrono::steady_clock::now();
      DrawJpegFile(argv[i], currentPage, options);
      ours = std::min(ours, Seconds(start));
    }
    const double megapixels = static_cast<double>(width) * height / 1e6;
    const char* name = argv[i];
    for (const char* c = argv[i]; *c; ++c)
      if (*c == '/') name = c + 1;
    std::printf("%-28s %5dx%-5d %8.1f %14.1f %14.1f %7.2f\n", name, width, height, megapixels,
                megapixels / ours, megapixels / peer, peer / ours);
    oursTotal += ours;
    peerTotal += peer;
    pixelsTotal += megapixels;
  }
  std::printf("%-28s %11s %8.1f %14.1f %14.1f %7.2f\n", "all", "", pixelsTotal,
              pixelsTotal / oursTotal, pixelsTotal / peerTotal, peerTotal / oursTotal);
  CloseGraphWindow();
  return 0;
}
