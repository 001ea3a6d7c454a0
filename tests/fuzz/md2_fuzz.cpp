// Fuzz target: an MD2 model read by one md2-wire pass into an off-screen
// window, and by one md2-gl-open pass (halfway through blending its first two
// frames) whose colours and vertices go to a recorder instead of OpenGL.
#include <cstdlib>
#include <cstring>

#include "md2/md2_reader.h"
#include "md2/view/animation_view.h"
#include "md2/view/wire_view.h"
#include "tests/fuzz/fuzz_input.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

InputFile* input;
uint32_t emitted;

// Adds the bits of every value, so that each one is read.
void AddBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  emitted += bits;
}

void RecordColor(float red, float green, float blue) {
  AddBits(red);
  AddBits(green);
  AddBits(blue);
}

void RecordVertex(float x, float y, float z) {
  AddBits(x);
  AddBits(y);
  AddBits(z);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  OpenGraphWindow(kPaletteDriver, kMode800x600, "MD2 VIEWER");
  input = new InputFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = input->Fill(data, size);

  WireRecords wire = {};
  md2::OpenModelFile(path);
  md2::ReadModelHeader(wire.header);
  ClearGraphWindow();
  const WireCanvas canvas = {GraphMaxX(), GraphMaxY(), MakeRgbColor(255, 128, 128), SetDrawColor,
                             DrawLine};
  DrawWirePass(kStartState, canvas, wire);
  ReadEvery(GraphPagePixels(0), 800 * 600);
  md2::CloseModelFile();

  AnimationRecords animation = {};
  md2::OpenModelFile(path);
  md2::ReadModelHeader(animation.header);
  AnimationState state = StartAnimation(animation.header.frameCount);
  state.frameStep = static_cast<int16_t>(state.stepsPerFrame / 2);
  emitted = 0;
  EmitAnimationPass(state, {RecordColor, RecordVertex}, animation);
  ReadEvery(&emitted, 1);
  md2::CloseModelFile();
  return 0;
}
