// The off-screen platform: pages in memory, keys from a script, and a PNG of
// the shown page at every wait point. Its OpenGL is an EGL context without a
// display (Mesa's surfaceless platform, drawing into an 800x600 pbuffer), so
// that OpenGL programs run in tests with no X server at all.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/graph_platform.h"
#include "window/key_script.h"
#include "window/png_file.h"

namespace {

class OffscreenPlatform : public GraphPlatform {
 public:
  explicit OffscreenPlatform(GraphShared& shared) : shared_(shared) {}

  bool Open(const char*, bool) override {
    const char* keys = std::getenv("GRAPHWINDOW_KEYS");
    std::vector<KeyScriptEntry> entries;
    std::string error;
    if (keys && !ParseKeyScript(keys, &entries, &error)) FailGraphSetup("GRAPHWINDOW_KEYS", error);
    script_ = KeyScript(std::move(entries));

    const char* folder = std::getenv("GRAPHWINDOW_SNAPSHOTS");
    snapshots_ = folder ? folder : "";
    if (!snapshots_.empty()) {
      struct stat info;
      if (stat(snapshots_.c_str(), &info) != 0 && mkdir(snapshots_.c_str(), 0777) != 0)
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS",
                       "cannot make the folder \"" + snapshots_ + "\": " + std::strerror(errno));
      if (stat(snapshots_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS", "\"" + snapshots_ + "\" is not a folder");
    }
    return true;
  }

  void Close() override {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    // The display stays initialised: terminating it unloads Mesa's driver
    // with some of its memory still in use, which leak checks then report.
    display_ = EGL_NO_DISPLAY;
    context_ = EGL_NO_CONTEXT;
    surface_ = EGL_NO_SURFACE;
    glMode_ = false;
  }
  bool LocksPages() const override { return false; }
  void PageChanged() override {}
  void WaitForKey() override { WaitPoint(); }
  long SpinWaitPoint(bool) override {
    WaitPoint();
    return 0;
  }
  void SelectGL(bool on) override {
    if (!on) {
      if (display_ != EGL_NO_DISPLAY)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      glMode_ = false;
      return;
    }
    if (context_ == EGL_NO_CONTEXT) CreateContext();
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) FailGL("cannot use the context");
    glMode_ = true;
  }

  // The frame is finished as a swap would finish it; it is read back only
  // when a snapshot wants it.
  void PresentGL() override {
    if (!glMode_) return;
    glFinish();
    if (!snapshots_.empty()) {
      GLint alignment = 4;
      glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      static std::vector<uint8_t> bottomUp(kPageWidth * kPageHeight * 3);
      glReadPixels(0, 0, kPageWidth, kPageHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
      glPixelStorei(GL_PACK_ALIGNMENT, alignment);
      const size_t row = kPageWidth * 3;
      glFrame_.resize(row * kPageHeight);
      for (int y = 0; y < kPageHeight; ++y)
        std::memcpy(&glFrame_[row * y], &bottomUp[row * (kPageHeight - 1 - y)], row);
    }
    WaitPoint();
  }

 private:
  // A wait point: the picture the window would show goes to the next
  // snapshot, then the script's next entry is queued; a used-up script ends
  // the run with status 3.
  void WaitPoint() {
    ++waitPoints_;
    if (!snapshots_.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/%04ld.png", waitPoints_);
      static std::vector<uint8_t> rgb(kPageWidth * kPageHeight * 3);
      // With OpenGL drawing, the window shows the last frame presented.
      if (glMode_)
        std::copy(glFrame_.begin(), glFrame_.end(), rgb.begin());
      else
        ShownPageToRgb(shared_, rgb.data());
      const std::string path = snapshots_ + name;
      if (!WritePngFile(path.c_str(), rgb.data(), kPageWidth, kPageHeight))
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS", "cannot write \"" + path + "\"");
    }
    int byte;
    if (!script_.Next(&byte)) {
      // The OpenGL driver's memory goes back before the run ends, as at
      // CloseGraphWindow, so that leak checks see a clean exit.
      Close();
      std::exit(3);
    }
    if (byte >= 0) shared_.keys.PushKey(static_cast<uint8_t>(byte));
  }

  [[noreturn]] static void FailGL(const char* what) {
    std::fprintf(stderr, "graph window: no OpenGL without a display: %s (EGL error 0x%x)\n", what,
                 eglGetError());
    std::exit(1);
  }

  // An OpenGL context of Mesa's surfaceless platform, or of the default
  // display where that platform is missing, with the deepest depth buffer
  // up to 32 bits.
  void CreateContext() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
      FailGL("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_API)) FailGL("EGL has no desktop OpenGL");
    EGLConfig config = nullptr;
    EGLint found = 0;
    for (EGLint depth : {32, 24, 16}) {
      const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_DEPTH_SIZE,
                                   depth,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_BIT,
                                   EGL_NONE};
      if (eglChooseConfig(display_, attributes, &config, 1, &found) && found == 1) break;
    }
    if (found != 1) FailGL("no configuration with colour and depth");
    const EGLint size[] = {EGL_WIDTH, kPageWidth, EGL_HEIGHT, kPageHeight, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) FailGL("cannot make an 800x600 surface");
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) FailGL("cannot make a context");
    glFrame_.assign(kPageWidth * kPageHeight * 3, 0);
  }

  GraphShared& shared_;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  bool glMode_ = false;
  std::vector<uint8_t> glFrame_;  // the last frame presented, top row first
  KeyScript script_;
  std::string snapshots_;
  long waitPoints_ = 0;
};

}  // namespace

std::unique_ptr<GraphPlatform> MakeOffscreenPlatform(GraphShared& shared) {
  return std::make_unique<OffscreenPlatform>(shared);
}
