// Reading back what the pages hold, for tests and benchmarks; the viewers
// themselves never look at their pixels.
#pragma once

#include <cstdint>

// The colour value at x, y of a page (0-3): an RGB value with red in the low
// byte, or a palette index. 0 outside the page or without a window.
uint32_t GraphPagePixel(int page, int x, int y);

// All 800x600 colour values of a page (0-3), row after row from the top;
// null without a window.
const uint32_t* GraphPagePixels(int page);
