// The colours of the pages as the screen shows them.
#include "window/graph_platform.h"
#include "window/vga_palette.h"

void ColourToRgb(bool palette, uint32_t colour, uint8_t* rgb) {
  if (palette) {
    // The mask keeps the index within the 256 entries.
    const PaletteEntry& entry = kVgaPalette[colour & 0xFF];
    rgb[0] = entry.red;
    rgb[1] = entry.green;
    rgb[2] = entry.blue;
  } else {
    // Red is the low byte: 0x030201 gives 1, 2, 3.
    rgb[0] = colour & 0xFF;
    rgb[1] = (colour >> 8) & 0xFF;
    rgb[2] = (colour >> 16) & 0xFF;
  }
}

// rgb must hold kPageWidth x kPageHeight x 3 bytes; rows follow each other without padding, as
// WritePngFile takes them.
void ShownPageToRgb(const GraphShared& shared, uint8_t* rgb) {
  const GraphPage& page = shared.pages[shared.shownPage];
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x, rgb += 3)
      ColourToRgb(shared.palette, page.pixels[y][x], rgb);
}
