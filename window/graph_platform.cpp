// Which platform serves the window: the one GRAPHWINDOW_PLATFORM names, the
// desktop window from its module unless it names the off-screen one.
#include "window/graph_platform.h"

#include <cstdio>
#include <cstdlib>

#include "window/viewer_module.h"

std::unique_ptr<GraphPlatform> MakeScreenPlatform(GraphShared& shared) {
  using Make = GraphPlatform* (*)(GraphShared*);
  const char* error = nullptr;
  // The static runs the lookup on the first call only; a null entry ends the process below, so
  // later calls reuse one that was found.
  static const auto make = reinterpret_cast<Make>(
      ViewerModuleEntry("graph-screen.so", "MakeGraphScreenPlatform", &error));
  if (!make) {
    std::fprintf(stderr, "graph window: no window on screen: %s\n", error);
    std::exit(1);
  }
  // The entry point hands over an object made with new, owned from here on; it keeps a reference
  // to shared, which must outlive it.
  return std::unique_ptr<GraphPlatform>(make(&shared));
}

std::unique_ptr<GraphPlatform> MakeChosenPlatform(GraphShared& shared) {
  const char* name = std::getenv("GRAPHWINDOW_PLATFORM");
  // A std::string cannot be built from null, so an unset variable becomes empty and, like one set
  // to "", selects the screen.
  const std::string platform = name ? name : "";
  if (platform == "offscreen") return MakeOffscreenPlatform(shared);
  if (platform.empty() || platform == "screen") return MakeScreenPlatform(shared);
  FailGraphSetup("GRAPHWINDOW_PLATFORM",
                 "\"" + platform + "\" is neither \"screen\" nor \"offscreen\"");
}

void FailGraphSetup(const char* variable, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", variable, message.c_str());
  // Status 2 tells a bad setting from the 1 of a missing window module and the 3 of a used-up key
  // script.
  std::exit(2);
}
