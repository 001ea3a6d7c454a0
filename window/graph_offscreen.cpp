// The off-screen platform: pages in memory, keys from a script, and a PNG of
// the shown page at every wait point. Its OpenGL is an EGL context without a
// display (Mesa's surfaceless platform, drawing into an 800x600 pbuffer), so
// that OpenGL programs run in tests with no X server at all. EGL is loaded
// when a program first selects OpenGL: the others never load it.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "window/graph_platform.h"
#include "window/graph_text.h"
#include "window/key_script.h"

namespace {

// The EGL and OpenGL calls of the platform, from the system's EGL library.
struct EglCalls {
  decltype(&eglGetProcAddress) getProcAddress;
  decltype(&eglGetError) getError;
  decltype(&eglGetDisplay) getDisplay;
  decltype(&eglInitialize) initialize;
  decltype(&eglBindAPI) bindApi;
  decltype(&eglChooseConfig) chooseConfig;
  decltype(&eglCreatePbufferSurface) createPbufferSurface;
  decltype(&eglCreateContext) createContext;
  decltype(&eglMakeCurrent) makeCurrent;
  decltype(&eglDestroyContext) destroyContext;
  decltype(&eglDestroySurface) destroySurface;
  decltype(&glFinish) finish;
  decltype(&glGetIntegerv) getIntegerv;
  decltype(&glPixelStorei) pixelStorei;
  decltype(&glReadPixels) readPixels;
};

// Loads the calls once; null, with the reason in *error, when the library or
// one of them is missing.
const EglCalls* LoadEglCalls(const char** error) {
  static EglCalls calls;
  static bool loaded = false;
  if (loaded) return &calls;
  void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = dlerror();
    return nullptr;
  }
  bool complete = true;
  auto set = [&](auto& call, auto* address) {
    call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(address);
    complete = complete && address;
  };
  auto load = [&](auto& call, const char* name) { set(call, dlsym(library, name)); };
  load(calls.getProcAddress, "eglGetProcAddress");
  load(calls.getError, "eglGetError");
  load(calls.getDisplay, "eglGetDisplay");
  load(calls.initialize, "eglInitialize");
  load(calls.bindApi, "eglBindAPI");
  load(calls.chooseConfig, "eglChooseConfig");
  load(calls.createPbufferSurface, "eglCreatePbufferSurface");
  load(calls.createContext, "eglCreateContext");
  load(calls.makeCurrent, "eglMakeCurrent");
  load(calls.destroyContext, "eglDestroyContext");
  load(calls.destroySurface, "eglDestroySurface");
  if (!complete) {
    *error = "the EGL library lacks a call";
    return nullptr;
  }
  // OpenGL's own calls come through EGL, which knows where they are.
  auto loadGl = [&](auto& call, const char* name) { set(call, calls.getProcAddress(name)); };
  loadGl(calls.finish, "glFinish");
  loadGl(calls.getIntegerv, "glGetIntegerv");
  loadGl(calls.pixelStorei, "glPixelStorei");
  loadGl(calls.readPixels, "glReadPixels");
  if (!complete) {
    *error = "EGL finds no OpenGL";
    return nullptr;
  }
  loaded = true;
  return &calls;
}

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
    egl_->makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) egl_->destroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) egl_->destroySurface(display_, surface_);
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
        egl_->makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      glMode_ = false;
      return;
    }
    if (context_ == EGL_NO_CONTEXT) CreateContext();
    if (!egl_->makeCurrent(display_, surface_, surface_, context_))
      FailGL("cannot use the context");
    glMode_ = true;
  }

  // The frame is finished as a swap would finish it; it is read back only
  // when a snapshot wants it.
  void PresentGL() override {
    if (!glMode_) return;
    egl_->finish();
    if (!snapshots_.empty()) {
      GLint alignment = 4;
      egl_->getIntegerv(GL_PACK_ALIGNMENT, &alignment);
      egl_->pixelStorei(GL_PACK_ALIGNMENT, 1);
      static std::vector<uint8_t> bottomUp(kPageWidth * kPageHeight * 3);
      egl_->readPixels(0, 0, kPageWidth, kPageHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
      egl_->pixelStorei(GL_PACK_ALIGNMENT, alignment);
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
      if (!LoadedGraphText().writePngFile(path.c_str(), rgb.data(), kPageWidth, kPageHeight))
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

  [[noreturn]] void FailGL(const char* what) {
    std::fprintf(stderr, "graph window: no OpenGL without a display: %s (EGL error 0x%x)\n", what,
                 egl_->getError());
    std::exit(1);
  }

  // An OpenGL context of Mesa's surfaceless platform, or of the default
  // display where that platform is missing, with the deepest depth buffer
  // up to 32 bits.
  void CreateContext() {
    const char* error = nullptr;
    egl_ = LoadEglCalls(&error);
    if (!egl_) {
      std::fprintf(stderr, "graph window: no OpenGL without a display: %s\n", error);
      std::exit(1);
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        egl_->getProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) display_ = egl_->getDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY || !egl_->initialize(display_, nullptr, nullptr))
      FailGL("no EGL display");
    if (!egl_->bindApi(EGL_OPENGL_API)) FailGL("EGL has no desktop OpenGL");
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
      if (egl_->chooseConfig(display_, attributes, &config, 1, &found) && found == 1) break;
    }
    if (found != 1) FailGL("no configuration with colour and depth");
    const EGLint size[] = {EGL_WIDTH, kPageWidth, EGL_HEIGHT, kPageHeight, EGL_NONE};
    surface_ = egl_->createPbufferSurface(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) FailGL("cannot make an 800x600 surface");
    context_ = egl_->createContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) FailGL("cannot make a context");
    glFrame_.assign(kPageWidth * kPageHeight * 3, 0);
  }

  GraphShared& shared_;
  const EglCalls* egl_ = nullptr;  // loaded with the first context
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
