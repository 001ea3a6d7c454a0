// Internal to the window operations: the one window's state, and what the
// files of the operations share of it (graph_window.cpp, the operations;
// graph_pages.cpp, the pages and their lock; graph_trace.cpp, the trace;
// graph_key_polls.cpp, KeyWaiting's counts). Programs include graph_window.h
// only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "window/graph_codes.h"
#include "window/graph_platform.h"
#include "window/graph_window.h"
#include "window/text_render.h"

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

// Gives the pages' mapping back (graph_pages.cpp).
struct UnmapPages {
  void operator()(GraphPage* pages) const;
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

extern GraphWindowState gw;

// --- The environment (graph_trace.cpp) ---------------------------------------

// Reads the environment the operations need before the window opens: the
// trace file.
[[gnu::cold, gnu::noinline]] void StartOnce();

inline void Start() {
  if (!gw.started) [[unlikely]]
    StartOnce();
}

// --- The pages (graph_pages.cpp) ---------------------------------------------

// The four pages in one mapping of their own, black; null when there is no
// memory for them.
GraphPage* MapPages();

// On screen the window's thread reads the shown page while the program
// draws. The program's thread takes the page lock at its first drawing
// operation and keeps it from one operation to the next, for a lock per
// operation would cost more than many of them (a pixel). It lets it go when
// the window's thread asks for it (to show the page, at most once a frame),
// and at every operation that may wait or hand the program to something
// else: the key operations, showing another page, OpenGL, closing. Off
// screen nothing else reads the pages: no lock, no notice.

// Takes the page lock; the window's thread, when it is waiting for the lock
// it asked for, gets it first.
[[gnu::noinline]] void TakePages();
// Gives the lock back, and tells the platform when the shown page changed
// meanwhile.
void ReleasePages();

// The texts waiting for the page, drawn now (the pages' lock taken when not
// yet held).
void DrawWaitingTexts(int page);
void DropWaitingTexts(int page);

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

// --- KeyWaiting's counts (graph_key_polls.cpp) -------------------------------

// After `polls` empty polls in a row, `idlePolls` of them idle ones: the
// empty polls that KeyWaiting may answer quickly before the next spin wait
// point.
inline void GrantQuickPolls(long polls, long idlePolls) {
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

// Ends a run of empty polls: every operation but KeyWaiting starts with it.
// Inline, as the operations that draw a pixel are cheap enough to feel a
// call.
inline void EndKeyPolls() {
  gw.spinAgain = false;
  // Where the pages need no lock (off screen), the polls that follow may be
  // quick at once; on screen the first gives the pages back.
  if (gw.open && !gw.trace && !gw.lockPages)
    GrantQuickPolls(0, 0);
  else
    keyPolls = {.keys = keyPolls.keys};
}
