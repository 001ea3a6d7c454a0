// Measures the window operations the picture decoders call for every pixel:
// MakeRgbColor and PlotPixel, off screen, in megapixels per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "window/graph_window.h"

int main() {
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_TRACE");
  for (int driver : {kRgbDriver, kPaletteDriver}) {
    OpenGraphWindow(driver, kMode800x600, "T");
    constexpr int kRounds = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
          PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                    MakeRgbColor(x & 255, y & 255, round));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("driver %d: MakeRgbColor + PlotPixel %.1f MP/s\n", driver,
                kRounds * 0.48 / seconds);
    CloseGraphWindow();
  }
  return 0;
}
