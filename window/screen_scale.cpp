// The desktop window at any size: the page's place, its whole-number
// scaling, and the OpenGL frame shown scaled.
#include "window/screen_scale.h"

#include <SDL2/SDL_opengl.h>

#include <cstring>

#include "window/graph_page.h"

// Fits the fixed-size page into a window of another size, both for surfaces copied on the CPU and
// for OpenGL frames. ScaledPlace compares cross products in 64 bits to find the side that limits
// the size, then rounds the other side to the nearest pixel: for an 800x600 page, a 1001x900
// window gives 1001x751 with 74 rows above and 75 below. The OpenGL path makes a frame once, shows
// it at each present and releases it, and needs the same context current throughout. A zero
// framebuffer name marks a frame that does not exist.
SDL_Rect ScaledPlace(int width, int height) {
  SDL_Rect place;
  if (static_cast<int64_t>(width) * kPageHeight <= static_cast<int64_t>(height) * kPageWidth) {
    place.w = width;
    place.h = static_cast<int>((static_cast<int64_t>(width) * kPageHeight * 2 + kPageWidth) /
                               (2 * kPageWidth));
  } else {
    place.h = height;
    place.w = static_cast<int>((static_cast<int64_t>(height) * kPageWidth * 2 + kPageHeight) /
                               (2 * kPageHeight));
  }
  place.x = (width - place.w) / 2;
  place.y = (height - place.h) / 2;
  return place;
}

// Only the corner of place is used: the size comes from whole, and nothing is clipped, so the
// enlarged page must fit inside the target from that corner.
void ScaleByWhole(const SDL_Surface* from, SDL_Surface* to, const SDL_Rect& place, int whole) {
  if (SDL_MUSTLOCK(to)) SDL_LockSurface(to);
  const int bytes = to->format->BytesPerPixel;
  for (int y = 0; y < kPageHeight; ++y) {
    // Rows are stepped by each surface's own pitch, which may exceed the width times the pixel
    // size.
    const auto* source =
        static_cast<const uint8_t*>(from->pixels) + static_cast<ptrdiff_t>(y) * from->pitch;
    auto* first = static_cast<uint8_t*>(to->pixels) +
                  static_cast<ptrdiff_t>(place.y + y * whole) * to->pitch +
                  static_cast<ptrdiff_t>(place.x) * bytes;
    for (int x = 0; x < kPageWidth; ++x)
      for (int i = 0; i < whole; ++i)
        std::memcpy(first + (x * whole + i) * bytes, source + x * bytes, bytes);
    // The other rows of the squares are the same.
    for (int i = 1; i < whole; ++i)
      std::memcpy(first + static_cast<ptrdiff_t>(i) * to->pitch, first,
                  static_cast<size_t>(kPageWidth) * whole * bytes);
  }
  if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
}

namespace {

// The framebuffer calls, which come with OpenGL 3.0 or its framebuffer
// extension, through SDL.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
};

// Needs a current context. Only a complete set is remembered; after a failure the next call looks
// everything up again.
const FramebufferCalls* LoadFramebufferCalls() {
  static FramebufferCalls calls;
  static bool loaded = false;
  if (loaded) return &calls;
  bool complete = true;
  auto load = [&](auto& call, const char* name) {
    call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(SDL_GL_GetProcAddress(name));
    // One missing entry keeps this false, whatever loads after it.
    complete = complete && call;
  };
  load(calls.genFramebuffers, "glGenFramebuffers");
  load(calls.bindFramebuffer, "glBindFramebuffer");
  load(calls.genRenderbuffers, "glGenRenderbuffers");
  load(calls.bindRenderbuffer, "glBindRenderbuffer");
  load(calls.renderbufferStorage, "glRenderbufferStorage");
  load(calls.framebufferRenderbuffer, "glFramebufferRenderbuffer");
  load(calls.checkFramebufferStatus, "glCheckFramebufferStatus");
  load(calls.blitFramebuffer, "glBlitFramebuffer");
  load(calls.deleteFramebuffers, "glDeleteFramebuffers");
  load(calls.deleteRenderbuffers, "glDeleteRenderbuffers");
  if (!complete) return nullptr;
  loaded = true;
  return &calls;
}

}  // namespace

bool MakeScreenGlFrame(ScreenGlFrame& frame, int depthBits) {
  const FramebufferCalls* gl = LoadFramebufferCalls();
  if (!gl) return false;
  GLuint names[2];
  gl->genFramebuffers(1, names);
  frame.framebuffer = names[0];
  gl->genRenderbuffers(2, names);
  frame.colour = names[0];
  frame.depth = names[1];
  // GL_FRAMEBUFFER binds for drawing and reading at once; ShowScreenGlFrame relies on the read
  // half when it copies.
  gl->bindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
  gl->bindRenderbuffer(GL_RENDERBUFFER, frame.colour);
  gl->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kPageWidth, kPageHeight);
  gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame.colour);
  gl->bindRenderbuffer(GL_RENDERBUFFER, frame.depth);
  // Depths between the steps round down, and anything under 24, 0 included, gets 16 bits.
  const GLenum depthFormat = depthBits >= 32   ? GL_DEPTH_COMPONENT32
                             : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                               : GL_DEPTH_COMPONENT16;
  gl->renderbufferStorage(GL_RENDERBUFFER, depthFormat, kPageWidth, kPageHeight);
  gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frame.depth);
  gl->bindRenderbuffer(GL_RENDERBUFFER, 0);
  if (gl->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // This also zeroes the names, so a later show or release of the failed frame does nothing.
    ReleaseScreenGlFrame(frame);
    return false;
  }
  // The viewport a context starts with is its first drawable's size, the
  // window's at that moment: the page's, as the programs expect.
  glViewport(0, 0, kPageWidth, kPageHeight);
  return true;
}

void ShowScreenGlFrame(const ScreenGlFrame& frame, int width, int height) {
  const FramebufferCalls* gl = LoadFramebufferCalls();
  if (!gl || frame.framebuffer == 0) return;
  // What the clear and the copy depend on is the program's: kept and put
  // back.
  GLfloat clearColour[4];
  GLboolean colourMask[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // A scissor box left on by the program would cut both the black bars and the copied picture.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Only the draw side moves to the window; the frame stays bound as the source of the copy.
  gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const SDL_Rect place = ScaledPlace(width, height);
  // A 1600x1250 window gives 1600x1200, exactly twice the page both ways, so pixels stay sharp;
  // 1000x750 is no whole multiple and is smoothed.
  const bool whole = place.w % kPageWidth == 0 && place.h % kPageHeight == 0 &&
                     place.w / kPageWidth == place.h / kPageHeight;
  // OpenGL counts rows from the bottom.
  const int bottom = height - place.y - place.h;
  gl->blitFramebuffer(0, 0, kPageWidth, kPageHeight, place.x, bottom, place.x + place.w,
                      bottom + place.h, GL_COLOR_BUFFER_BIT, whole ? GL_NEAREST : GL_LINEAR);
  // Binds both sides again; otherwise the program's next drawing would land in the window's own
  // framebuffer.
  gl->bindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void ReleaseScreenGlFrame(ScreenGlFrame& frame) {
  const FramebufferCalls* gl = LoadFramebufferCalls();
  if (!gl || frame.framebuffer == 0) return;
  // Drawing returns to the window before the frame's objects go.
  gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLuint buffers[2] = {frame.colour, frame.depth};
  gl->deleteRenderbuffers(2, buffers);
  gl->deleteFramebuffers(1, &frame.framebuffer);
  // Zeroed names make a second release return early.
  frame = {};
}
