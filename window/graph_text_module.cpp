// The entry point of the module "graph-text.so".
#include "window/graph_text.h"
#include "window/png_file.h"

extern "C" [[gnu::visibility("default")]] const GraphText* GraphTextEntry() {
  static const GraphText text = {PageText, TextFontLookedUp, WritePngFile};
  return &text;
}
