// The on-screen platform: a desktop window served by a thread of its own.
//
// The window thread owns everything of SDL. It pumps the events (keys into
// the queue, the close box as 0 and 107, repaints when uncovered) and copies
// the shown page to the window about 60 times a second when it changed, so
// the window stays alive while the program draws or waits for a key. The
// program's thread only draws into the pages, under the page lock.
//
// The window opens at the page's size and may be resized and maximized: the
// page (or the OpenGL frame) is then shown scaled to fit, its proportions
// kept and black bars beside it, sharp at whole multiples of its size and
// smooth in between. The programs still see a window of the page's size.
//
// It is a module of its own ("graph-screen.so"), loaded when a window is
// first shown on screen: a run off screen never loads SDL, X or OpenGL.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "window/cp1252.h"
#include "window/graph_platform.h"
#include "window/graph_window.h"
#include "window/key_codes.h"
#include "window/screen_keys.h"
#include "window/screen_scale.h"

namespace {

constexpr Uint32 kFrameMs = 16;

// Spin wait points: the polls timed, and how much slower than bare looks at
// the key queue they may come to count as a program doing nothing else. Polls
// that come within kSpinFloor of each other count as such in any case: no
// reader does a piece of work (a line of a drawing, an MCU) in that time,
// and a bare look may be too quick to time well.
constexpr long kSpinSample = 10000;
static_assert(kSpinSample <= kIdlePollsToWaitPoint);
constexpr int kSpinPace = 3;
constexpr std::chrono::nanoseconds kSpinFloor{15};

// The display has gone away (its X server ended, the session closed). Xlib's
// own handler would end the process with exit(), whose handlers then take
// the window's state down under the program's thread, which may be waiting
// on the key queue: it would wait for ever. The process ends at once instead.
int EndWithoutDisplay(Display*) {
  static const char message[] = "graph window: the display has gone away\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

// An event sent to a window that has just gone away (another client's, or
// one that the system's library replaced) fails asynchronously with
// BadWindow, and Xlib's handler (and SDL's after it) would end the process:
// a viewer must not die of a race it cannot prevent. Such an error is told
// and left; any other goes to the handler that was there before.
XErrorHandler previousErrorHandler = nullptr;

int LeaveStaleWindowErrors(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
    std::fprintf(stderr, "graph window: an event for window 0x%lx that is gone was dropped\n",
                 error->resourceid);
    return 0;
  }
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

class ScreenPlatform : public GraphPlatform {
 public:
  explicit ScreenPlatform(GraphShared& shared) : shared_(shared) {}
  ~ScreenPlatform() override { Close(); }

  bool Open(const char* title, bool withGL) override {
    title_ = Cp1252ToUtf8(title);
    wantGL_ = withGL;
    thread_ = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(startMutex_);
    started_.wait(lock, [this] { return startState_ != 0; });
    if (startState_ < 0) {
      lock.unlock();
      thread_.join();
      std::fprintf(stderr, "graph window: %s\n", error_.c_str());
      return false;
    }
    return true;
  }

  void Close() override {
    if (!thread_.joinable()) return;
    // The context belongs to the program's thread, which is the one closing.
    if (context_ && thread_.get_id() != std::this_thread::get_id()) SelectGL(false);
    stop_ = true;
    // When Xlib ends the process from the window thread itself (after an X
    // protocol error), the exit handlers end up here on that thread.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
      return;
    }
    thread_.join();
  }

  bool LocksPages() const override { return true; }
  void PageChanged() override { version_.fetch_add(1, std::memory_order_relaxed); }
  void WaitForKey() override { shared_.keys.WaitNotEmpty(); }
  // A program spinning in a wait loop would keep a core busy for as long as
  // it waits. Such a loop does nothing but poll: its polls come as fast as
  // the queue can be looked at. A reader that polls between pieces of work
  // (a drawing read line by line, the scans of a picture) polls more slowly
  // and is left alone. So the next kSpinSample polls are timed; when they came
  // about as fast as bare looks at the queue, the poll waits on the queue for
  // a while (a key still ends the wait at once), and the next sample follows.
  long SpinWaitPoint(bool again) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const std::chrono::nanoseconds pace = std::max(kSpinPace * BareLookTime(), kSpinFloor);
    if (again && now - sampleStart_ < kSpinSample * pace) {
      shared_.keys.WaitNotEmptyFor(std::chrono::milliseconds(50));
      sampleStart_ = Clock::now();
      return kSpinSample;
    }
    if (again) return 0;
    sampleStart_ = now;
    return kSpinSample;
  }
  // The program's thread makes and uses the context; the window thread then
  // leaves the window to OpenGL and stops copying pages into it.
  void SelectGL(bool on) override {
    if (!on) {
      if (context_) {
        ReleaseScreenGlFrame(glFrame_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
      }
      glMode_ = false;
      PageChanged();
      return;
    }
    if (!context_) {
      if (!glWindow_) FailGL("the window has no OpenGL visual");
      context_ = SDL_GL_CreateContext(window_);
      if (!context_) FailGL(SDL_GetError());
      // With the display's refresh where the driver allows: the programs
      // draw one animation step per frame.
      SDL_GL_SetSwapInterval(1);
      int depthBits = 0;
      SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
      if (!MakeScreenGlFrame(glFrame_, depthBits)) FailGL("no framebuffer of the page's size");
    } else if (SDL_GL_MakeCurrent(window_, context_) != 0) {
      FailGL(SDL_GetError());
    }
    glMode_ = true;
  }

  void PresentGL() override {
    if (!context_ || !glMode_) return;
    int width, height;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    ShowScreenGlFrame(glFrame_, width, height);
    SDL_GL_SwapWindow(window_);
  }

 private:
  void Started(int state, const char* error = "") {
    std::lock_guard<std::mutex> lock(startMutex_);
    startState_ = state;
    error_ = error;
    started_.notify_all();
  }

  void Run() {
    // SDL must not turn Ctrl-C into a quit event: a stuck program has to stay
    // stoppable by a signal. The window thread must hold no OpenGL context
    // of its own, or the program's context on this window later fails.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    XSetIOErrorHandler(EndWithoutDisplay);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      Started(-1, SDL_GetError());
      return;
    }
    // After SDL's own handler, which it sets as it starts (a window opened
    // again finds this one there).
    const XErrorHandler previous = XSetErrorHandler(LeaveStaleWindowErrors);
    if (previous != LeaveStaleWindowErrors) previousErrorHandler = previous;
    // A program that uses OpenGL gets a window made for it from the start,
    // since its visual (colour and depth bits) is chosen with it: 32 depth
    // bits, else the deepest the driver has; without OpenGL a plain window,
    // which pages alone can use. Every other program gets the plain window
    // at once: asking for the visual loads OpenGL's driver into the process,
    // and the driver is unloaded at exit with memory of its own still held,
    // which leak checks then report from a module that is gone.
    if (wantGL_) {
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
      for (int depth : {32, 24, 16}) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kPageWidth, kPageHeight,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
        if (window_) break;
      }
    }
    glWindow_ = window_ != nullptr;
    if (!window_)
      window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kPageWidth, kPageHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      Started(-1, SDL_GetError());
      SDL_Quit();
      return;
    }
    SDL_StartTextInput();
    Started(1);

    uint64_t presented = ~uint64_t{0};
    bool repaint = true;
    Uint32 lastPresent = 0;
    while (!stop_) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 4)) {
        do repaint |= Handle(event);
        while (SDL_PollEvent(&event));
      }
      const uint64_t version = version_.load(std::memory_order_relaxed);
      const Uint32 now = SDL_GetTicks();
      // While the program draws on the shown page, the page is shown once a
      // frame; PageChanged tells of the rest.
      const bool drawing = shared_.shownPageDrawn.load(std::memory_order_relaxed);
      if (!glMode_ && (version != presented || repaint || drawing) &&
          now - lastPresent >= kFrameMs) {
        Present();
        presented = version;
        repaint = false;
        lastPresent = now;
      }
    }
    if (frame_) SDL_FreeSurface(frame_);
    frame_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  // Queues the key of an event; true when the window needs a repaint.
  bool Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        PushCloseBox();
        return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          PushCloseBox();
          return false;
        }
        return event.window.event == SDL_WINDOWEVENT_EXPOSED ||
               event.window.event == SDL_WINDOWEVENT_SHOWN ||
               event.window.event == SDL_WINDOWEVENT_RESTORED ||
               event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
      case SDL_KEYDOWN: {
        const KeyBytes pressed = KeyPressBytes(event.key.keysym);
        if (pressed.count > 0) shared_.keys.PushKey(pressed.bytes, pressed.count);
        return false;
      }
      case SDL_TEXTINPUT:
        for (const char byte : TypedTextBytes(event.text.text))
          shared_.keys.PushKey(static_cast<uint8_t>(byte));
        return false;
      default:
        return false;
    }
  }

  void PushCloseBox() {
    const uint8_t bytes[2] = {0, key::kCloseBox};
    shared_.keys.PushKey(bytes, 2);
  }

  // Copies the shown page out under the page lock, which the program's
  // thread gives up at the end of its current drawing operation when asked,
  // and converts it for the window without the lock.
  void Present() {
    shared_.pageWanted.store(true, std::memory_order_relaxed);
    bool palette;
    {
      std::lock_guard<std::mutex> lock(shared_.pageLock);
      shared_.pageWanted.store(false, std::memory_order_release);
      std::memcpy(&shown_, &shared_.pages[shared_.shownPage], sizeof shown_);
      palette = shared_.palette;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface->w == kPageWidth && surface->h == kPageHeight) {
      ConvertPage(palette, surface);
    } else {
      // Converted at the page's size, then scaled into the window.
      if (frame_ && frame_->format->format != surface->format->format) {
        SDL_FreeSurface(frame_);
        frame_ = nullptr;
      }
      if (!frame_) {
        frame_ = SDL_CreateRGBSurfaceWithFormat(
            0, kPageWidth, kPageHeight, surface->format->BitsPerPixel, surface->format->format);
        if (!frame_) return;
        SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
      }
      ConvertPage(palette, frame_);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_Rect place = ScaledPlace(surface->w, surface->h);
      const int whole = place.w / kPageWidth;
      if (place.w <= 0 || place.h <= 0) {
        // Nothing of the page fits.
      } else if (whole > 0 && place.w == whole * kPageWidth && place.h == whole * kPageHeight) {
        ScaleByWhole(frame_, surface, place, whole);
      } else if (surface->format->BytesPerPixel != 4 ||
                 SDL_SoftStretchLinear(frame_, nullptr, surface, &place) != 0) {
        SDL_BlitScaled(frame_, nullptr, surface, &place);
      }
    }
    SDL_UpdateWindowSurface(window_);
  }

  // Converts the copied page into `target`, a surface of the page's size at
  // least.
  void ConvertPage(bool palette, SDL_Surface* target) {
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    const SDL_PixelFormat* format = target->format;
    const bool direct = format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
                        format->Bloss == 0;
    for (int y = 0; y < kPageHeight && y < target->h; ++y) {
      auto* row = static_cast<uint8_t*>(target->pixels) + static_cast<ptrdiff_t>(y) * target->pitch;
      for (int x = 0; x < kPageWidth && x < target->w; ++x) {
        uint8_t rgb[3];
        ColourToRgb(palette, shown_.pixels[y][x], rgb);
        if (direct) {
          reinterpret_cast<Uint32*>(row)[x] = (Uint32{rgb[0]} << format->Rshift) |
                                              (Uint32{rgb[1]} << format->Gshift) |
                                              (Uint32{rgb[2]} << format->Bshift) | format->Amask;
        } else {
          const Uint32 pixel = SDL_MapRGB(format, rgb[0], rgb[1], rgb[2]);
          std::memcpy(row + x * format->BytesPerPixel, &pixel, format->BytesPerPixel);
        }
      }
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  }

  GraphShared& shared_;
  GraphPage shown_;  // the shown page as last copied
  // The page converted at its own size, for a window of another size.
  SDL_Surface* frame_ = nullptr;
  std::string title_;
  std::thread thread_;
  // Spin wait points: the start of the timed sample, and the time of one
  // bare look at the key queue, measured once.
  std::chrono::steady_clock::time_point sampleStart_;
  std::chrono::nanoseconds bareLook_{0};

  std::chrono::nanoseconds BareLookTime() {
    if (bareLook_.count() == 0) {
      // The fastest of a few runs: the machine may be busy.
      constexpr int kLooks = 4096;
      // A call each time, as a program's poll is one.
      static bool (*volatile look)(const KeyQueue&) = [](const KeyQueue& keys) {
        return keys.Empty();
      };
      std::chrono::nanoseconds best = std::chrono::seconds(1);
      for (int run = 0; run < 4; ++run) {
        const auto start = std::chrono::steady_clock::now();
        int empty = 0;
        for (int i = 0; i < kLooks; ++i) empty += look(shared_.keys);
        const auto took = std::chrono::steady_clock::now() - start;
        if (empty == kLooks)
          best = std::min(best, std::chrono::duration_cast<std::chrono::nanoseconds>(took));
      }
      // Keys came in every run: none of them was a bare look; the next time.
      if (best == std::chrono::seconds(1)) return std::chrono::nanoseconds(0);
      bareLook_ = std::max(best / kLooks, std::chrono::nanoseconds(1));
    }
    return bareLook_;
  }

  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> version_{0};
  std::mutex startMutex_;
  std::condition_variable started_;
  int startState_ = 0;  // 0 starting, 1 shown, -1 failed
  std::string error_;
  [[noreturn]] static void FailGL(const char* what) {
    std::fprintf(stderr, "graph window: no OpenGL in the window: %s\n", what);
    std::exit(1);
  }

  SDL_Window* window_ = nullptr;
  bool wantGL_ = false;              // the program will use OpenGL
  bool glWindow_ = false;            // made with an OpenGL visual
  SDL_GLContext context_ = nullptr;  // the program thread's
  ScreenGlFrame glFrame_;            // what the program draws into
  std::atomic<bool> glMode_{false};
};

}  // namespace

// The module's entry point (see MakeScreenPlatform).
extern "C" [[gnu::visibility("default")]] GraphPlatform* MakeGraphScreenPlatform(
    GraphShared* shared) {
  return new ScreenPlatform(*shared);
}
