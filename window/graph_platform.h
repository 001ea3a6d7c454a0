// What the window operations need of a platform, and the state the two share.
// Two platforms implement it: a desktop window (graph_screen.cpp) and pages in
// memory for tests and scripted runs (graph_offscreen.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "window/graph_page.h"
#include "window/key_queue.h"

struct GraphShared {
  GraphPage* pages = nullptr;  // four pages
  int shownPage = 0;
  bool palette = false;  // colours index the VGA palette instead of being RGB
  KeyQueue keys;
  // Held by the program while it draws and by the platform while it shows a
  // page, when the platform shows pages from a thread of its own. The
  // program keeps it from one drawing operation to the next; the platform
  // sets pageWanted before it waits for the lock, and the program then lets
  // it go at the end of its operation and waits until the platform has had
  // it.
  std::mutex pageLock;
  std::atomic<bool> pageWanted{false};
  // The program holds the lock and has drawn on the shown page meanwhile;
  // PageChanged follows when it lets the lock go.
  std::atomic<bool> shownPageDrawn{false};
};

// The shown page as 800x600 RGB bytes, through the palette in palette mode.
void ShownPageToRgb(const GraphShared& shared, uint8_t* rgb);

// The red, green and blue bytes of a colour value.
void ColourToRgb(bool palette, uint32_t colour, uint8_t* rgb);

class GraphPlatform {
 public:
  virtual ~GraphPlatform() = default;
  // Shows the window, ready for OpenGL when withGL is set; false, with a
  // message on standard error, when it cannot be shown.
  virtual bool Open(const char* title, bool withGL) = 0;
  virtual void Close() = 0;
  // Whether another thread reads the pages, so that drawing must hold
  // GraphShared::pageLock.
  virtual bool LocksPages() const = 0;
  // The shown page, or what is drawn on it, changed (told when the program
  // lets the page lock go).
  virtual void PageChanged() = 0;
  // ReadKeyCode found the queue empty; returns when a byte may be queued.
  virtual void WaitForKey() = 0;
  // KeyWaiting found the queue empty many times in a row, with no other
  // operation between (kPollsToWaitPoint polls, or kIdlePollsToWaitPoint idle
  // ones): the program may be spinning in a wait loop. `again` says that the
  // polls counted since the last call were the ones it asked for. Returns how
  // many more empty polls (at most kIdlePollsToWaitPoint) it wants before it
  // is called again; 0 for the usual counts.
  virtual long SpinWaitPoint(bool again) = 0;
  // Makes the OpenGL context current on the calling thread (or none); ends
  // the process with a message when there is no usable OpenGL.
  virtual void SelectGL(bool on) = 0;
  // Shows the frame OpenGL has drawn.
  virtual void PresentGL() = 0;
};

// The desktop window, from the module "graph-screen.so" (loaded on the first
// call; a module that cannot be loaded ends the program with a message and
// status 1), and the pages in memory.
std::unique_ptr<GraphPlatform> MakeScreenPlatform(GraphShared& shared);
std::unique_ptr<GraphPlatform> MakeOffscreenPlatform(GraphShared& shared);
// The one of the two that GRAPHWINDOW_PLATFORM names ("screen", or unset, or
// "offscreen"); another value ends the program through FailGraphSetup.
std::unique_ptr<GraphPlatform> MakeChosenPlatform(GraphShared& shared);

// Ends the process after a platform set-up error (a bad variable): the
// message on standard error, then status 2.
[[noreturn]] void FailGraphSetup(const char* variable, const std::string& message);
