/*
 * Resolves the text module's entry point on first use and caches the function table it returns.
 */
#include "window/graph_text.h"

#include <cstdio>
#include <cstdlib>

#include "window/viewer_module.h"

namespace {

// Null until a load succeeds, so GraphTextLoaded can test it without triggering one.
const GraphText* loaded = nullptr;

}  // namespace

const GraphText& LoadedGraphText() {
  if (!loaded) {
    using Entry = const GraphText* (*)();
    const char* error = nullptr;
    const auto entry =
        reinterpret_cast<Entry>(ViewerModuleEntry("graph-text.so", "GraphTextEntry", &error));
    if (!entry) {
      std::fprintf(stderr, "graph window: no text: %s\n", error);
      std::exit(1);
    }
    loaded = entry();
  }
  return *loaded;
}

bool GraphTextLoaded() {
  return loaded != nullptr;
}
