// TrueType text on a page: the fonts are found through fontconfig by family
// name and drawn with FreeType as solid one-bit glyphs (no smoothing, so that
// a palette page gets exactly the drawing colour).
#pragma once

#include <cstdint>

#include "window/graph_codes.h"
#include "window/graph_page.h"

struct TextStyle {
  int font = kCourierNewFont;    // any other font is "Arial"
  int direction = 0;             // 90 reads upwards, 180 upside down, 270 downwards, else 0
  int size = 16;                 // under 6: size x 8 pixels, else pixels
  int horizontal = kAnchorLeft;  // or kAnchorCentre, kAnchorRight
  int vertical = kAnchorTop;     // or kAnchorBottom, kAnchorBaseline
};

// Sizes beyond this many pixels draw nothing: no window shows such a glyph.
constexpr int kLargestTextPixels = 4096;

// The height in pixels of the character cell, ascent plus descent.
int TextPixelHeight(int size);

struct TextExtent {
  int width;    // the sum of the advances, in pixels
  int ascent;   // baseline to cell top
  int descent;  // baseline to cell bottom
};

// Whether the font of the style has been looked up (found or not): until
// then drawing with it costs the look-up, several milliseconds.
bool TextFontLookedUp(const TextStyle& style);

// Measures a text in the style; all zero when its font cannot be found.
TextExtent MeasureText(const char* text, const TextStyle& style);

// Draws a single-byte (Windows-1252) text with its anchor point at x, y.
void PageText(GraphPage& page, int64_t x, int64_t y, const char* text, const TextStyle& style,
              uint32_t colour);
