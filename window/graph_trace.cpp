// The trace of the window operations: the file GRAPHWINDOW_TRACE names,
// opened before the first operation.
#include "window/graph_trace.h"

#include <cstdlib>
#include <string>

#include "window/graph_window.h"

void StartOnce() {
  gw.started = true;
  const char* tracePath = std::getenv("GRAPHWINDOW_TRACE");
  if (tracePath && *tracePath) {
    gw.trace = std::fopen(tracePath, "w");
    if (!gw.trace)
      FailGraphSetup("GRAPHWINDOW_TRACE", std::string("cannot write \"") + tracePath + "\"");
  }
}

bool GraphTracing() {
  return gw.trace != nullptr;
}
