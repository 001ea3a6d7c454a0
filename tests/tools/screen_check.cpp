// A helper of the on-screen tests:
//   screen_check grab WINDOW-ID OUT.png   writes what an X window shows
//   screen_check same A.png B.png         exit 0 when the pictures are equal
//   screen_check lit A.png                prints the number of pixels that are
//                                         not black and the box around them:
//                                         COUNT LEFT TOP RIGHT BOTTOM
//   screen_check scale A.png N OUT.png    writes A with each pixel an N by N
//                                         square
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/png_file.h"

namespace {

// Counts the zero bits below the mask's lowest set bit, which is how far a masked channel must
// move right: 0xFF0000 gives 16, 0xFF gives 0. The test for a zero mask ends the loop, which would
// otherwise never find a set bit.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int Grab(const char* id, const char* out) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen_check: no display\n");
    return 2;
  }
  // Base 0 takes the id in decimal or, with a leading 0x, in hexadecimal.
  const Window window = std::strtoul(id, nullptr, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 2;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 2;
  std::vector<uint8_t> rgb(static_cast<size_t>(image->width) * image->height * 3);
  // The channel layout is the image's own, so the shifts come from its masks, once before the
  // loop.
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask),
            bs = Shift(image->blue_mask);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * image->width + x) * 3];
      p[0] = static_cast<uint8_t>((pixel & image->red_mask) >> rs);
      p[1] = static_cast<uint8_t>((pixel & image->green_mask) >> gs);
      p[2] = static_cast<uint8_t>((pixel & image->blue_mask) >> bs);
    }
  const bool ok = WritePngFile(out, rgb.data(), image->width, image->height);
  // Only now may the image go: the loop reads its pixels and the PNG call its width and height.
  XDestroyImage(image);
  XCloseDisplay(display);
  return ok ? 0 : 2;
}

// Status 1 means the pictures differ, 2 that one could not be read, so a caller can tell the two
// apart.
int Same(const char* a, const char* b) {
  std::vector<uint8_t> pa, pb;
  int wa, ha, wb, hb;
  if (!ReadPngFile(a, &pa, &wa, &ha) || !ReadPngFile(b, &pb, &wb, &hb)) return 2;
  // This must precede the pixel loop, which indexes both buffers by the size of the first. It also
  // tells apart shapes with equally many pixels, such as 2x3 and 3x2.
  if (wa != wb || ha != hb) {
    std::printf("sizes differ: %dx%d and %dx%d\n", wa, ha, wb, hb);
    return 1;
  }
  long differ = 0;
  for (size_t i = 0; i < pa.size(); i += 3)
    if (std::memcmp(&pa[i], &pb[i], 3) != 0) ++differ;
  if (differ) std::printf("%ld pixels differ\n", differ);
  return differ ? 1 : 0;
}

int Lit(const char* path) {
  std::vector<uint8_t> rgb;
  int width, height;
  if (!ReadPngFile(path, &rgb, &width, &height)) return 2;
  long count = 0;
  // The box starts inside out so that the first lit pixel sets all four sides. An all-black
  // 800x600 picture prints "0 800 600 -1 -1". Right and bottom are inclusive.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  std::printf("%ld %d %d %d %d\n", count, left, top, right, bottom);
  return 0;
}

int Scale(const char* path, const char* factor, const char* out) {
  std::vector<uint8_t> rgb;
  int width, height;
  const int n = std::atoi(factor);
  // Text that is no number becomes 0 in atoi and is refused here. The upper limit keeps the output
  // to at most 256 times the input.
  if (n < 1 || n > 16 || !ReadPngFile(path, &rgb, &width, &height)) return 2;
  std::vector<uint8_t> scaled(rgb.size() * n * n);
  // Walks the target and divides back to the source: with n = 3, target columns 6 to 8 all copy
  // source column 2.
  for (int y = 0; y < height * n; ++y)
    for (int x = 0; x < width * n; ++x)
      std::memcpy(&scaled[(static_cast<size_t>(y) * width * n + x) * 3],
                  &rgb[(static_cast<size_t>(y / n) * width + x / n) * 3], 3);
  return WritePngFile(out, scaled.data(), width * n, height * n) ? 0 : 2;
}

}  // namespace

// The argument count includes the program's name and the command. An unknown command or a wrong
// count falls through to the usage text and status 2.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "grab") == 0) return Grab(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) return Same(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "lit") == 0) return Lit(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "scale") == 0) return Scale(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: screen_check grab WINDOW-ID OUT.png | same A.png B.png | lit A.png | "
               "scale A.png N OUT.png\n");
  return 2;
}
