// draw-time: how long the window takes to show JPEG pictures as jpeg-open
// draws them (the page cleared, then the picture fitted to it), on the
// platform GRAPHWINDOW_PLATFORM names, for bench/run-screen-bench.sh. Each
// file is drawn ROUNDS times (default 5) and the best time is printed, in
// milliseconds, one line per file.
//
//   draw-time FILE.jpg...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "jpeg/jpeg_decoder.h"
#include "window/graph_codes.h"
#include "window/graph_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw-time FILE.jpg...\n");
    return 2;
  }
  const char* roundsText = std::getenv("ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  const JpegDrawOptions options = {
      .keepCommentBytes = false, .pictureWaitLoop = nullptr, .helperWhenAvailable = true};
  for (int i = 1; i < argc; ++i) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      ClearGraphWindow();
      DrawJpegFile(argv[i], 0, options);
      // What is drawn reaches the window at the next key check.
      KeyWaiting();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    std::printf("%.2f\n", best);
  }
  CloseGraphWindow();
  return 0;
}
