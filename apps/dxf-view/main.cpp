// dxf-view: shows the drawing "dxf.dxf" of the current directory, exactly
// first; every key byte clears the window and draws the file again, read
// anew from disk, in the other style (exact or sketched). Esc ends the
// program. A value in the file that is not a number ends it at once with
// the run-time error report and status 106.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "dxf/dxf_reader.h"
#include "dxf/dxf_sketch.h"
#include "window/graph_window.h"
#include "window/key_codes.h"

namespace {

// The style of the next drawing: false exact, true sketched.
bool sketchMode = false;
uint8_t lastKey = 0;

}  // namespace

int main() {
  OpenGraphWindow(kPaletteDriver, kMode800x600, "DXF VELIRANT");
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  SeedRandomFraction(static_cast<uint32_t>(ticks.count()));
  sketchMode = false;
  try {
    do {
      ClearGraphWindow();
      DrawDxfFile("dxf.dxf", sketchMode);
      sketchMode = !sketchMode;
      lastKey = ReadKeyCode();
    } while (lastKey != key::kEsc);
  } catch (const DxfRunError& error) {
    // The file is closed by now; the window goes before the report.
    CloseGraphWindow();
    std::fprintf(stderr, "Runtime error %d at $%08lX\n", error.code,
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(error.address)));
    return error.code;
  }
  CloseGraphWindow();
  return 0;
}
