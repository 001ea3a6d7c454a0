// Text and PNG files for the window operations, from the module
// "graph-text.so" (fontconfig, FreeType, libpng), loaded when a run first
// draws a text or writes a snapshot: a run that does neither never loads
// those libraries.
#pragma once

#include <cstdint>

#include "window/graph_page.h"
#include "window/text_render.h"

// The module's entry points; see text_render.h and png_file.h.
struct GraphText {
  void (*pageText)(GraphPage& page, int64_t x, int64_t y, const char* text, const TextStyle& style,
                   uint32_t colour);
  bool (*textFontLookedUp)(const TextStyle& style);
  bool (*writePngFile)(const char* path, const uint8_t* rgb, int width, int height);
};

// The module, loaded on the first call; a module that cannot be loaded ends
// the program with a message and status 1.
const GraphText& LoadedGraphText();

// Whether a call has loaded it: until then no font has been looked up.
bool GraphTextLoaded();
