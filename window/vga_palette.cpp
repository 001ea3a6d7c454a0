#include "window/vga_palette.h"

#include <array>

namespace {

// The VGA DAC holds 6 bits a component; widen them the way the hardware's
// 8-bit successors do, so that 0x3F becomes 0xFF and 0x2A becomes 0xAA.
constexpr uint8_t Widen(int six) {
  return static_cast<uint8_t>((six << 2) | (six >> 4));
}

constexpr PaletteEntry Entry(int r, int g, int b) {
  return {Widen(r), Widen(g), Widen(b)};
}

// A ring of 24 hues from blue through magenta, red, yellow, green and cyan
// back towards blue, with components taken from five levels, low to high.
constexpr void HueRing(std::array<PaletteEntry, 256>& p, int first, const int (&l)[5]) {
  const int ring[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                           {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                           {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                           {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int i = 0; i < 24; ++i) p[first + i] = Entry(l[ring[i][0]], l[ring[i][1]], l[ring[i][2]]);
}

constexpr std::array<PaletteEntry, 256> MakeVgaPalette() {
  std::array<PaletteEntry, 256> p{};
  // 0-15: the sixteen text-mode colours (6 is brown, not dark yellow).
  const int ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                          {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                          {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                          {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) p[i] = Entry(ega[i][0], ega[i][1], ega[i][2]);
  // 16-31: a grey ramp.
  const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = Entry(grey[i], grey[i], grey[i]);
  // 32-247: three brightnesses, each with three saturations of the hue ring.
  const int levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},  // bright
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},  // medium
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},  // dark
  };
  for (int i = 0; i < 9; ++i) HueRing(p, 32 + 24 * i, levels[i]);
  // 248-255 stay black.
  return p;
}

}  // namespace

const std::array<PaletteEntry, 256> kVgaPalette = MakeVgaPalette();

uint8_t NearestPaletteEntry(int red, int green, int blue) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    const long dr = kVgaPalette[i].red - red;
    const long dg = kVgaPalette[i].green - green;
    const long db = kVgaPalette[i].blue - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}
