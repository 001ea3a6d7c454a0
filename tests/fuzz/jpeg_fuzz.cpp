// Fuzz target: a JPEG file drawn by the decoder into an off-screen window,
// once as jpeg-browse draws it (comment bytes kept, its wait loop called)
// and once as jpeg-open does (comment bytes filtered, no wait loop).
#include <cstdlib>
#include <initializer_list>

#include "jpeg/jpeg_decoder.h"
#include "tests/fuzz/fuzz_input.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

InputFile* input;
// jpeg-browse waits for its keys here; the fuzzer has none to give.
void NoWaitLoop(void*) {}

void ClearPage(int page) {
  SetDrawPage(page);
  ClearGraphWindow();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  input = new InputFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = input->Fill(data, size);
  for (const bool browse : {true, false}) {
    JpegDrawOptions options;
    options.keepCommentBytes = browse;
    options.pictureWaitLoop = browse ? NoWaitLoop : nullptr;
    // The comment goes to page 1 while the picture is drawn on page 0.
    const int16_t currentPage = 0;
    ClearPage(1);
    ClearPage(currentPage);
    SetShownPage(currentPage);
    DrawJpegFile(path, currentPage, options);
    for (int page = 0; page < 2; ++page) ReadEvery(GraphPagePixels(page), 800 * 600);
  }
  return 0;
}
