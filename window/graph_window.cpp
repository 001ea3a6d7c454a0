// The window operations, each traced; the pages, the trace, KeyWaiting's
// counts and the platforms live in files of their own (graph_state.h).
#include "window/graph_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "window/graph_state.h"
#include "window/graph_text.h"
#include "window/graph_trace.h"
#include "window/vga_palette.h"

// Carries out a program's drawing, text, page, key and OpenGL calls on one window, with the state
// they share held in gw. An operation usually ends the run of empty key polls, writes its trace
// line, and leaves the pages alone unless a window is open. Drawing goes through a PageAccess,
// which takes the page lock when one is needed and first draws the texts waiting for the page.
// Operations that wait for a key or turn to the platform give that lock back beforehand. Opening a
// window resets the colours, fill, text style and draw page, so settings made earlier do not last.
GraphWindowState gw;

namespace {

// Every operation but KeyWaiting starts here.
void Begin() {
  // Must come first: EndKeyPolls grants quick polls only without a trace, and Start is what opens
  // the trace.
  Start();
  EndKeyPolls();
}

// Cuts a colour to what a pixel holds in the window's mode: 0x1FF becomes entry 0xFF with a
// palette and stays 0x1FF in an RGB window.
uint32_t Normalise(uint32_t colour) {
  return gw.shared.palette ? colour & 0xFF : colour & 0xFFFFFF;
}

// The palette entry nearest to a colour, remembered: the search goes through
// all 256 entries, and programs ask for the same few colours again and again.
uint8_t CachedPaletteEntry(int red, int green, int blue) {
  struct Remembered {
    // No packed colour is negative, so an unused slot never matches.
    int32_t rgb = -1;
    uint8_t index = 0;
  };
  static Remembered remembered[4096];
  const int32_t rgb = red | (green << 8) | (blue << 16);
  // Folds the upper 12 bits onto the lower 12 to choose a slot. Red 1 alone (0x000001) and green
  // 16 alone (0x001000) both land in slot 1; the later one replaces the earlier, which costs a new
  // search but never gives a wrong entry.
  Remembered& slot = remembered[(rgb ^ (rgb >> 12)) & 4095];
  if (slot.rgb != rgb) slot = {rgb, NearestPaletteEntry(red, green, blue)};
  return slot.index;
}

// The colour value of red, green and blue levels (0-255) in the window's mode.
uint32_t RgbColour(int red, int green, int blue) {
  // Red takes the lowest byte: levels 255, 128, 0 give 0x0080FF. The levels must already lie in
  // 0-255, or one would spill into the next.
  return gw.shared.palette ? CachedPaletteEntry(red, green, blue)
                           : static_cast<uint32_t>(red | (green << 8) | (blue << 16));
}

}  // namespace

void EnableGraphGL() {
  // Takes effect at the next OpenGraphWindow, which copies the flag; a window already open stays
  // as it was made.
  gw.glEnabled = true;
}

void OpenGraphWindow(int driver, int mode, const char* title) {
  Begin();
  (Trace("OpenGraphWindow") << driver << mode).Text(title ? title : "");
  if (gw.open) CloseGraphWindow();

  gw.platform = MakeChosenPlatform(gw.shared);

  // Every driver but the palette one gives RGB colours. All modes are
  // 800x600.
  gw.shared.palette = driver == kPaletteDriver;
  // Black (0) everywhere.
  gw.pages.reset(MapPages());
  // One bit for each of the four pages, matching the black pages just mapped; ClearGraphWindow
  // relies on it to skip a fill.
  gw.blankPages = 0xF;
  if (!gw.pages) {
    std::fprintf(stderr, "graph window: no memory for the pages\n");
    std::exit(1);
  }
  // A plain pointer for the platform's side; gw.pages keeps the ownership.
  gw.shared.pages = gw.pages.get();
  gw.shared.shownPage = 0;
  gw.shared.keys.Clear();
  gw.drawPage = 0;
  gw.drawColour = gw.shared.palette ? NearestPaletteEntry(255, 255, 255) : 0xFFFFFF;
  gw.fillPattern = kSolidFill;
  gw.fillColour = gw.drawColour;
  gw.text = TextStyle{};
  gw.lockPages = gw.platform->LocksPages();
  FlushTrace();
  gw.glWindow = gw.glEnabled;
  if (!gw.platform->Open(title ? title : "", gw.glWindow)) {
    std::fprintf(stderr, "graph window: the window cannot be opened\n");
    std::exit(1);
  }
  gw.open = true;
}

void CloseGraphWindow() {
  Begin();
  Trace("CloseGraphWindow");
  if (!gw.open) return;
  // The window's thread may be waiting for this lock, so it is given back before the platform
  // closes. The pages are unmapped only after that, when the platform no longer reads them.
  ReleasePages();
  gw.platform->Close();
  gw.platform.reset();
  gw.open = false;
  keyPolls = {};
  gw.lockPages = false;
  gw.shared.pages = nullptr;
  gw.pages.reset();
  gw.waitingTexts.clear();
  gw.pagesWithWaitingTexts = 0;
  gw.shared.keys.Clear();
  FlushTrace();
}

int GraphMaxX() {
  Begin();
  Trace("GraphMaxX").Result(kPageWidth - 1);
  return kPageWidth - 1;
}

int GraphMaxY() {
  Begin();
  Trace("GraphMaxY").Result(kPageHeight - 1);
  return kPageHeight - 1;
}

void ClearGraphWindow() {
  Begin();
  Trace("ClearGraphWindow");
  if (!gw.open) return;
  // Dropped before the PageAccess, whose constructor would otherwise draw these texts just to have
  // them wiped.
  DropWaitingTexts(gw.drawPage);
  PageAccess access;
  // A page still black needs no clearing (and its memory no touching).
  if (gw.blankPages & (1u << gw.drawPage)) return;
  PageFill(access.page(), 0);
  // Set after the fill, because page() clears this bit.
  gw.blankPages |= 1u << gw.drawPage;
}

void SetDrawColor(uint32_t colour) {
  Begin();
  Trace("SetDrawColor") << colour;
  gw.drawColour = Normalise(colour);
}

uint32_t MakeRgbColor(int red, int green, int blue) {
  Begin();
  // A level of 300 counts as 255 and -5 as 0; the trace shows the levels as they were passed.
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  const int r = clamp(red);
  const int g = clamp(green);
  const int b = clamp(blue);
  const uint32_t colour = RgbColour(r, g, b);
  if (gw.trace) (Trace("MakeRgbColor") << red << green << blue).Result(colour);
  return colour;
}

void PlotPixel(int16_t x, int16_t y, uint32_t colour) {
  Begin();
  if (gw.trace) Trace("PlotPixel") << x << y << colour;
  // Comes before the PageAccess, as there are no pages to draw on without a window.
  if (!gw.open) return;
  PageAccess access;
  PagePlot(access.page(), x, y, Normalise(colour));
}

void PlotRgbGrid(int rowCount, const int16_t* ys, int columnCount, const int16_t* xs,
                 const uint32_t* rgb) {
  // With a trace the grid is drawn cell by cell, so that each pixel leaves a MakeRgbColor line
  // followed by a PlotPixel line.
  if (gw.trace) {
    for (int i = 0; i < rowCount; ++i)
      for (int j = 0; j < columnCount; ++j) {
        const uint32_t levels = rgb[i * columnCount + j];
        PlotPixel(xs[j], ys[i],
                  MakeRgbColor(levels & 0xFF, (levels >> 8) & 0xFF, (levels >> 16) & 0xFF));
      }
    return;
  }
  Begin();
  if (!gw.open) return;
  PageAccess access;
  GraphPage& page = access.page();
  // The columns on the page, once for every row.
  int16_t pageXs[kMaxGridColumns];
  // Column numbers are kept in 8 bits, so kMaxGridColumns must not exceed 256.
  uint8_t pageColumns[kMaxGridColumns];
  int count = 0;
  // Keeps the columns that fall on the page: xs of -3, 5, 9 give pageXs 5, 9 and pageColumns 1, 2.
  // Columns from kMaxGridColumns on are left out, which keeps both arrays within bounds.
  for (int j = 0; j < std::min(columnCount, kMaxGridColumns); ++j)
    if (xs[j] >= 0 && xs[j] < kPageWidth) {
      pageXs[count] = xs[j];
      pageColumns[count++] = static_cast<uint8_t>(j);
    }
  // rgb advances in the loop header, so a row skipped for lying off the page still moves past its
  // own levels.
  for (int i = 0; i < rowCount; ++i, rgb += columnCount) {
    if (ys[i] < 0 || ys[i] >= kPageHeight) continue;
    uint32_t* row = page.pixels[ys[i]];
    if (gw.shared.palette) {
      for (int c = 0; c < count; ++c) {
        const uint32_t levels = rgb[pageColumns[c]];
        row[pageXs[c]] = CachedPaletteEntry(levels & 0xFF, (levels >> 8) & 0xFF, levels >> 16);
      }
    } else {
      // The levels are the colour value of an RGB window.
      for (int c = 0; c < count; ++c) row[pageXs[c]] = rgb[pageColumns[c]];
    }
  }
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Begin();
  Trace("DrawLine") << x1 << y1 << x2 << y2;
  if (!gw.open) return;
  PageAccess access;
  PageLine(access.page(), x1, y1, x2, y2, gw.drawColour);
}

void DrawCircle(int16_t x, int16_t y, int16_t radius) {
  Begin();
  Trace("DrawCircle") << x << y << radius;
  if (!gw.open) return;
  PageAccess access;
  PageCircle(access.page(), x, y, radius, gw.drawColour);
}

void DrawArc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, int16_t radius) {
  Begin();
  Trace("DrawArc") << x << y << startAngle << endAngle << radius;
  if (!gw.open) return;
  PageAccess access;
  PageArc(access.page(), x, y, startAngle, endAngle, radius, gw.drawColour);
}

void SetFillMode(int pattern, uint32_t colour) {
  Begin();
  Trace("SetFillMode") << pattern << colour;
  gw.fillPattern = pattern;
  gw.fillColour = Normalise(colour);
}

void FillPolygon(int count, const GraphPoint* points) {
  Begin();
  {
    Trace trace("FillPolygon");
    trace << count;
    for (int i = 0; points && i < count; ++i) trace << points[i].x << points[i].y;
  }
  // Also keeps a negative count from resize and a zero count from the remainder below.
  if (!gw.open || count < 2 || !points) return;
  // Kept between calls so that its memory is reused.
  static thread_local std::vector<PagePoint> corners;
  corners.resize(count);
  for (int i = 0; i < count; ++i) corners[i] = {points[i].x, points[i].y};
  PageAccess access;
  PageFillPolygon(access.page(), count, corners.data(),
                  gw.fillPattern == kBackgroundFill ? 0 : gw.fillColour);
  // The outline follows the fill so that it lies on top. The remainder closes it: three corners
  // give 0-1, 1-2 and 2-0.
  for (int i = 0; i < count; ++i) {
    const PagePoint& from = corners[i];
    const PagePoint& to = corners[(i + 1) % count];
    PageLine(access.page(), from.x, from.y, to.x, to.y, gw.drawColour);
  }
}

void SetTextFont(int font, int direction, int size) {
  Begin();
  Trace("SetTextFont") << font << direction << size;
  gw.text.font = font;
  gw.text.direction = direction;
  gw.text.size = size;
}

void SetTextAnchor(int horizontal, int vertical) {
  Begin();
  Trace("SetTextAnchor") << horizontal << vertical;
  gw.text.horizontal = horizontal;
  gw.text.vertical = vertical;
}

void DrawText(int16_t x, int16_t y, const char* text) {
  Begin();
  if (!text) text = "";
  (Trace("DrawText") << x << y).Text(text);
  if (!gw.open) return;
  // GraphTextLoaded is asked first because LoadedGraphText would load the module, the very cost
  // being put off.
  if (gw.drawPage != gw.shared.shownPage &&
      !(GraphTextLoaded() && LoadedGraphText().textFontLookedUp(gw.text))) {
    // The text, style and colour are copied, so later changes to the settings do not alter a
    // waiting text.
    gw.waitingTexts.push_back({gw.drawPage, x, y, text, gw.text, gw.drawColour});
    gw.pagesWithWaitingTexts |= 1u << gw.drawPage;
    gw.blankPages &= ~(1u << gw.drawPage);
    return;
  }
  PageAccess access;
  LoadedGraphText().pageText(access.page(), x, y, text, gw.text, gw.drawColour);
}

void SetDrawPage(int page) {
  Begin();
  Trace("SetDrawPage") << page;
  // Other numbers leave the draw page as it was; the page bits and gw.pages are indexed with it
  // unchecked.
  if (page >= 0 && page < 4) gw.drawPage = page;
}

void SetShownPage(int page) {
  Begin();
  Trace("SetShownPage") << page;
  if (!gw.open || page < 0 || page >= 4) return;
  // May take the page lock, so ReleasePages has to follow it: locking the mutex below while this
  // thread still holds it would be undefined.
  DrawWaitingTexts(page);
  ReleasePages();
  {
    std::lock_guard<std::mutex> lock(gw.shared.pageLock);
    // Changed under the lock, since the window's thread reads the shown page.
    gw.shared.shownPage = page;
  }
  gw.platform->PageChanged();
}

uint8_t ReadKeyCode() {
  Begin();
  ReleasePages();
  uint8_t code = 0;
  if (gw.open) {
    // Tries again after each wait, so a wait that ends without a key does no harm. With no window
    // the result is 0 at once.
    while (!gw.shared.keys.TryPop(&code)) {
      FlushTrace();
      gw.platform->WaitForKey();
    }
  }
  Trace("ReadKeyCode").Result(code);
  return code;
}

void SelectGLTarget(bool on) {
  Begin();
  Trace("SelectGLTarget") << (on ? 1 : 0);
  if (!gw.open) return;
  ReleasePages();
  // Checked here, not by the platforms, so that a program that forgot the
  // set-up fails alike on screen and off screen.
  if (on && !gw.glWindow) {
    std::fprintf(stderr,
                 "graph window: no OpenGL in the window: EnableGraphGL was not called before "
                 "OpenGraphWindow\n");
    std::exit(1);
  }
  gw.platform->SelectGL(on);
}

void PresentGraph(int mode) {
  Begin();
  Trace("PresentGraph") << mode;
  // Any other mode is traced and otherwise ignored.
  if (!gw.open || mode != kPresentGLFrame) return;
  ReleasePages();
  gw.platform->PresentGL();
}
