// Fuzz target: a DXF drawing read and drawn into an off-screen window in the
// exact style and then in the sketched one, as dxf-view draws it. The
// run-time errors the program reports (106, 100) are ordinary outcomes.
#include <cstdlib>
#include <initializer_list>

#include "dxf/dxf_internal.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_sketch.h"
#include "tests/fuzz/fuzz_input.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

InputFile* input;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  OpenGraphWindow(kPaletteDriver, kMode800x600, "DXF VELIRANT");
  input = new InputFile;
  // Arrays of block references reach the placed entities' limit from a few
  // lines, and a placed entity may be a hatch or a polyline of thousands of
  // pieces; lower limits (and a lower one for the work of hatch patterns)
  // keep each input quick, over the same paths.
  dxfPlacedLimit = 2000;
  dxfPatternWorkLimit = 1e7;
  dxfCurveWorkLimit = 5e5;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = input->Fill(data, size);
  // The same sketch for the same input, so that a finding can be replayed.
  SeedRandomFraction(1);
  for (const bool sketched : {false, true}) {
    ClearGraphWindow();
    try {
      DrawDxfFile(path, sketched);
    } catch (const DxfRunError& error) {
      if (error.code != kDxfBadNumber && error.code != kDxfReadFailed) std::abort();
    }
    ReadEvery(GraphPagePixels(0), 800 * 600);
  }
  return 0;
}
