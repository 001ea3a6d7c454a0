// The standard VGA default palette of 256 colours, and the nearest entry to an
// RGB colour.
#pragma once

#include <array>
#include <cstdint>

struct PaletteEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

extern const std::array<PaletteEntry, 256> kVgaPalette;

// The entry closest to the colour in squared RGB distance; the lowest index
// wins a tie, so white is 15 rather than the grey ramp's 31.
uint8_t NearestPaletteEntry(int red, int green, int blue);
