// The window operations: the state of the window, the pages, tracing, and
// the hand-over to the platform that shows them.
#include "window/graph_window.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "window/graph_inspect.h"
#include "window/graph_platform.h"
#include "window/graph_text.h"
#include "window/text_render.h"
#include "window/vga_palette.h"
#include "window/viewer_module.h"

namespace {

// The four pages in one mapping of their own, zeroed by the system as each
// part is first touched: the pages a program never draws on cost it nothing.
// The mapping starts on a 2 MiB boundary and asks for huge pages where the
// system gives them, so that a whole page takes a few faults instead of 470.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPagesBytes = (4 * sizeof(GraphPage) + kHugePage - 1) / kHugePage * kHugePage;

GraphPage* MapPages() {
  void* mapping = mmap(nullptr, kPagesBytes + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  // The part before the boundary and the rest after the pages go back.
  const auto start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapping, aligned - start);
  if (start + kHugePage > aligned)
    munmap(reinterpret_cast<void*>(aligned + kPagesBytes), start + kHugePage - aligned);
  madvise(reinterpret_cast<void*>(aligned), kPagesBytes, MADV_HUGEPAGE);
  return reinterpret_cast<GraphPage*>(aligned);
}

struct UnmapPages {
  void operator()(GraphPage* pages) const { munmap(pages, kPagesBytes); }
};

// A text drawn on a page that is not shown, with a font not looked up yet:
// the look-up costs several milliseconds (fontconfig reads its whole
// configuration), and the page may never be shown, as a picture's comment
// often is not. Such texts wait, in order, until their page is drawn on
// again, shown or read; clearing the page drops them.
struct WaitingText {
  int page;
  int16_t x, y;
  std::string text;
  TextStyle style;
  uint32_t colour;
};

struct GraphWindowState {
  bool started = false;    // the environment has been read
  bool glEnabled = false;  // EnableGraphGL was called
  FILE* trace = nullptr;
  bool open = false;
  bool glWindow = false;  // the open window was made for OpenGL
  GraphShared shared;
  std::unique_ptr<GraphPage[], UnmapPages> pages;
  // Bit p: page p is black everywhere, as it is until it is first drawn on.
  unsigned blankPages = 0;
  std::vector<WaitingText> waitingTexts;
  unsigned pagesWithWaitingTexts = 0;  // bit p: page p has some
  std::unique_ptr<GraphPlatform> platform;
  bool lockPages = false;
  bool holdingPages = false;   // the program's thread holds the page lock
  bool drewShownPage = false;  // and has drawn on the shown page meanwhile
  int drawPage = 0;
  uint32_t drawColour = 0;
  int fillPattern = kSolidFill;
  uint32_t fillColour = 0;
  TextStyle text;
  // The platform asked for the polls since its last spin wait point.
  bool spinAgain = false;

  // A run that ends while the program holds the page lock (exit after an
  // error) lets the window's thread, which the platform then stops, have it.
  ~GraphWindowState() {
    if (holdingPages) shared.pageLock.unlock();
  }
};

GraphWindowState gw;

[[gnu::cold, gnu::noinline]] void StartOnce() {
  gw.started = true;
  const char* tracePath = std::getenv("GRAPHWINDOW_TRACE");
  if (tracePath && *tracePath) {
    gw.trace = std::fopen(tracePath, "w");
    if (!gw.trace)
      FailGraphSetup("GRAPHWINDOW_TRACE", std::string("cannot write \"") + tracePath + "\"");
  }
}

inline void Start() {
  if (!gw.started) [[unlikely]]
    StartOnce();
}

// One trace line: the operation's name, then its arguments, then " = " and
// the result for a query.
class Trace {
 public:
  explicit Trace(const char* name) : file_(gw.trace) {
    if (file_) std::fputs(name, file_);
  }
  ~Trace() {
    if (file_) std::fputc('\n', file_);
  }
  Trace& operator<<(long value) {
    if (file_) std::fprintf(file_, " %ld", value);
    return *this;
  }
  Trace& Text(const char* text) {
    if (file_) {
      std::fputc(' ', file_);
      std::fputs(text, file_);
    }
    return *this;
  }
  Trace& Result(long value) {
    if (file_) std::fprintf(file_, " = %ld", value);
    return *this;
  }

 private:
  FILE* file_;
};

// After `polls` empty polls in a row, `idlePolls` of them idle ones: the
// empty polls that KeyWaiting may answer quickly before the next spin wait
// point.
void GrantQuickPolls(long polls, long idlePolls) {
  const long left = kPollsToWaitPoint - 1 - polls;
  const long idleLeft = kIdlePollsToWaitPoint - 1 - idlePolls;
  keyPolls = {.pollsLeft = left,
              .idlePollsLeft = idleLeft,
              .pollsGranted = left,
              .idlePollsGranted = idleLeft,
              .polls = polls,
              .idlePolls = idlePolls,
              .keys = &gw.shared.keys};
}

// Every operation but KeyWaiting starts here: it ends a run of empty polls.
void Begin() {
  Start();
  gw.spinAgain = false;
  // Where the pages need no lock (off screen), the polls that follow may be
  // quick at once; on screen the first gives the pages back.
  if (gw.open && !gw.trace && !gw.lockPages)
    GrantQuickPolls(0, 0);
  else
    keyPolls = {.keys = keyPolls.keys};
}

uint32_t Normalise(uint32_t colour) {
  return gw.shared.palette ? colour & 0xFF : colour & 0xFFFFFF;
}

// On screen the window's thread reads the shown page while the program
// draws. The program's thread takes the page lock at its first drawing
// operation and keeps it from one operation to the next, for a lock per
// operation would cost more than many of them (a pixel). It lets it go when
// the window's thread asks for it (to show the page, at most once a frame),
// and at every operation that may wait or hand the program to something
// else: the key operations, showing another page, OpenGL, closing. Off
// screen nothing else reads the pages: no lock, no notice.

// The window's thread may be waiting for the lock it asked for: it gets it
// first.
[[gnu::noinline]] void TakePages() {
  while (gw.shared.pageWanted.load(std::memory_order_acquire)) std::this_thread::yield();
  gw.shared.pageLock.lock();
  gw.holdingPages = true;
}

// Gives the lock back, and tells the platform when the shown page changed
// meanwhile.
void ReleasePages() {
  if (!gw.holdingPages) return;
  gw.holdingPages = false;
  const bool changed = gw.drewShownPage;
  gw.drewShownPage = false;
  gw.shared.shownPageDrawn.store(false, std::memory_order_relaxed);
  gw.shared.pageLock.unlock();
  if (changed) gw.platform->PageChanged();
}

// The texts waiting for the page, drawn now (the pages' lock taken when not
// yet held).
void DrawWaitingTexts(int page) {
  if (!(gw.pagesWithWaitingTexts & (1u << page))) return;
  if (gw.lockPages && !gw.holdingPages) TakePages();
  std::erase_if(gw.waitingTexts, [page](const WaitingText& waiting) {
    if (waiting.page != page) return false;
    LoadedGraphText().pageText(gw.pages[page], waiting.x, waiting.y, waiting.text.c_str(),
                               waiting.style, waiting.colour);
    return true;
  });
  gw.pagesWithWaitingTexts &= ~(1u << page);
}

void DropWaitingTexts(int page) {
  if (!(gw.pagesWithWaitingTexts & (1u << page))) return;
  std::erase_if(gw.waitingTexts,
                [page](const WaitingText& waiting) { return waiting.page == page; });
  gw.pagesWithWaitingTexts &= ~(1u << page);
}

// What a drawing operation draws on: the pages' lock taken when not yet held,
// the drawing on the shown page noted, and the lock let go afterwards when the
// window's thread asks for it.
class PageAccess {
 public:
  PageAccess() {
    if (gw.lockPages && !gw.holdingPages) [[unlikely]]
      TakePages();
    if (gw.pagesWithWaitingTexts & (1u << gw.drawPage)) [[unlikely]]
      DrawWaitingTexts(gw.drawPage);
  }
  ~PageAccess() {
    if (!gw.lockPages) return;
    if (gw.drawPage == gw.shared.shownPage && !gw.drewShownPage) {
      gw.drewShownPage = true;
      gw.shared.shownPageDrawn.store(true, std::memory_order_relaxed);
    }
    if (gw.shared.pageWanted.load(std::memory_order_relaxed)) [[unlikely]]
      ReleasePages();
  }
  GraphPage& page() {
    gw.blankPages &= ~(1u << gw.drawPage);
    return gw.pages[gw.drawPage];
  }
};

// The palette entry nearest to a colour, remembered: the search goes through
// all 256 entries, and programs ask for the same few colours again and again.
uint8_t CachedPaletteEntry(int red, int green, int blue) {
  struct Remembered {
    int32_t rgb = -1;
    uint8_t index = 0;
  };
  static Remembered remembered[4096];
  const int32_t rgb = red | (green << 8) | (blue << 16);
  Remembered& slot = remembered[(rgb ^ (rgb >> 12)) & 4095];
  if (slot.rgb != rgb) slot = {rgb, NearestPaletteEntry(red, green, blue)};
  return slot.index;
}

// The colour value of red, green and blue levels (0-255) in the window's mode.
uint32_t RgbColour(int red, int green, int blue) {
  return gw.shared.palette ? CachedPaletteEntry(red, green, blue)
                           : static_cast<uint32_t>(red | (green << 8) | (blue << 16));
}

}  // namespace

std::unique_ptr<GraphPlatform> MakeScreenPlatform(GraphShared& shared) {
  using Make = GraphPlatform* (*)(GraphShared*);
  const char* error = nullptr;
  static const auto make = reinterpret_cast<Make>(
      ViewerModuleEntry("graph-screen.so", "MakeGraphScreenPlatform", &error));
  if (!make) {
    std::fprintf(stderr, "graph window: no window on screen: %s\n", error);
    std::exit(1);
  }
  return std::unique_ptr<GraphPlatform>(make(&shared));
}

void FailGraphSetup(const char* variable, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", variable, message.c_str());
  std::exit(2);
}

void EnableGraphGL() {
  gw.glEnabled = true;
}

void OpenGraphWindow(int driver, int mode, const char* title) {
  Begin();
  (Trace("OpenGraphWindow") << driver << mode).Text(title ? title : "");
  if (gw.open) CloseGraphWindow();

  const char* name = std::getenv("GRAPHWINDOW_PLATFORM");
  const std::string platform = name ? name : "";
  if (platform == "offscreen") {
    gw.platform = MakeOffscreenPlatform(gw.shared);
  } else if (platform.empty() || platform == "screen") {
    gw.platform = MakeScreenPlatform(gw.shared);
  } else {
    FailGraphSetup("GRAPHWINDOW_PLATFORM",
                   "\"" + platform + "\" is neither \"screen\" nor \"offscreen\"");
  }

  // Every driver but the palette one gives RGB colours. All modes are
  // 800x600.
  gw.shared.palette = driver == kPaletteDriver;
  // Black (0) everywhere.
  gw.pages.reset(MapPages());
  gw.blankPages = 0xF;
  if (!gw.pages) {
    std::fprintf(stderr, "graph window: no memory for the pages\n");
    std::exit(1);
  }
  gw.shared.pages = gw.pages.get();
  gw.shared.shownPage = 0;
  gw.shared.keys.Clear();
  gw.drawPage = 0;
  gw.drawColour = gw.shared.palette ? NearestPaletteEntry(255, 255, 255) : 0xFFFFFF;
  gw.fillPattern = kSolidFill;
  gw.fillColour = gw.drawColour;
  gw.text = TextStyle{};
  gw.lockPages = gw.platform->LocksPages();
  if (gw.trace) std::fflush(gw.trace);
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
  if (gw.trace) std::fflush(gw.trace);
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
  DropWaitingTexts(gw.drawPage);
  PageAccess access;
  // A page still black needs no clearing (and its memory no touching).
  if (gw.blankPages & (1u << gw.drawPage)) return;
  PageFill(access.page(), 0);
  gw.blankPages |= 1u << gw.drawPage;
}

void SetDrawColor(uint32_t colour) {
  Begin();
  Trace("SetDrawColor") << colour;
  gw.drawColour = Normalise(colour);
}

uint32_t MakeRgbColor(int red, int green, int blue) {
  Begin();
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  const int r = clamp(red);
  const int g = clamp(green);
  const int b = clamp(blue);
  const uint32_t colour = RgbColour(r, g, b);
  if (gw.trace) (Trace("MakeRgbColor") << red << green << blue).Result(colour);
  return colour;
}

bool GraphTracing() {
  return gw.trace != nullptr;
}

void PlotPixel(int16_t x, int16_t y, uint32_t colour) {
  Begin();
  if (gw.trace) Trace("PlotPixel") << x << y << colour;
  if (!gw.open) return;
  PageAccess access;
  PagePlot(access.page(), x, y, Normalise(colour));
}

void PlotRgbGrid(int rowCount, const int16_t* ys, int columnCount, const int16_t* xs,
                 const uint32_t* rgb) {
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
  uint8_t pageColumns[kMaxGridColumns];
  int count = 0;
  for (int j = 0; j < std::min(columnCount, kMaxGridColumns); ++j)
    if (xs[j] >= 0 && xs[j] < kPageWidth) {
      pageXs[count] = xs[j];
      pageColumns[count++] = static_cast<uint8_t>(j);
    }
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
  if (!gw.open || count < 2 || !points) return;
  static thread_local std::vector<PagePoint> corners;
  corners.resize(count);
  for (int i = 0; i < count; ++i) corners[i] = {points[i].x, points[i].y};
  PageAccess access;
  PageFillPolygon(access.page(), count, corners.data(),
                  gw.fillPattern == kBackgroundFill ? 0 : gw.fillColour);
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
  if (gw.drawPage != gw.shared.shownPage &&
      !(GraphTextLoaded() && LoadedGraphText().textFontLookedUp(gw.text))) {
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
  if (page >= 0 && page < 4) gw.drawPage = page;
}

void SetShownPage(int page) {
  Begin();
  Trace("SetShownPage") << page;
  if (!gw.open || page < 0 || page >= 4) return;
  DrawWaitingTexts(page);
  ReleasePages();
  {
    std::lock_guard<std::mutex> lock(gw.shared.pageLock);
    gw.shared.shownPage = page;
  }
  gw.platform->PageChanged();
}

KeyPolls keyPolls;

bool KeyWaitingSlowly(KeyPoll poll) {
  Start();
  KeyPolls& p = keyPolls;
  // The quick polls made since the last grant were empty polls too.
  p.polls += p.pollsGranted - p.pollsLeft;
  p.idlePolls += p.idlePollsGranted - p.idlePollsLeft;
  p.pollsGranted = p.pollsLeft = p.idlePollsGranted = p.idlePollsLeft = 0;
  ReleasePages();
  bool waiting = gw.open && !gw.shared.keys.Empty();
  if (gw.open && !waiting) {
    ++p.polls;
    p.idlePolls = poll == KeyPoll::kIdle ? p.idlePolls + 1 : 0;
    if (p.polls >= kPollsToWaitPoint || p.idlePolls >= kIdlePollsToWaitPoint) {
      if (gw.trace) std::fflush(gw.trace);
      const long more = gw.platform->SpinWaitPoint(gw.spinAgain);
      gw.spinAgain = more > 0;
      p.polls = more > 0 ? kPollsToWaitPoint - more : 0;
      p.idlePolls = more > 0 ? kIdlePollsToWaitPoint - more : 0;
      waiting = !gw.shared.keys.Empty();
    }
  }
  Trace("KeyWaiting").Result(waiting);
  if (gw.open && !gw.trace && !waiting) GrantQuickPolls(p.polls, p.idlePolls);
  return waiting;
}

uint8_t ReadKeyCode() {
  Begin();
  ReleasePages();
  uint8_t code = 0;
  if (gw.open) {
    while (!gw.shared.keys.TryPop(&code)) {
      if (gw.trace) std::fflush(gw.trace);
      gw.platform->WaitForKey();
    }
  }
  Trace("ReadKeyCode").Result(code);
  return code;
}

uint32_t GraphPagePixel(int page, int x, int y) {
  if (!gw.open || page < 0 || page >= 4 || x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight)
    return 0;
  DrawWaitingTexts(page);
  return gw.pages[page].pixels[y][x];
}

const uint32_t* GraphPagePixels(int page) {
  if (!gw.open || page < 0 || page >= 4) return nullptr;
  DrawWaitingTexts(page);
  return &gw.pages[page].pixels[0][0];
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
  if (!gw.open || mode != kPresentGLFrame) return;
  ReleasePages();
  gw.platform->PresentGL();
}
