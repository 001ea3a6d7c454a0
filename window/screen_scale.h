// The desktop window at any size: where the page goes in it, the page's
// pixels scaled by a whole number, and the OpenGL frame that programs draw
// into at the page's size and that is shown scaled the same way.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

// Where the page goes in a window of width by height pixels: as large as
// fits with its proportions kept, in the middle.
SDL_Rect ScaledPlace(int width, int height);

// Each pixel of `from` (a surface of the page's size) as a square of
// `whole` pixels of `to` (of the same format), at `place`.
void ScaleByWhole(const SDL_Surface* from, SDL_Surface* to, const SDL_Rect& place, int whole);

// The OpenGL frame of a window that may be resized: the program draws into
// a framebuffer of the page's size (colour and depth), which each present
// copies into the window, scaled to fit, with black bars. Made and used on
// the thread that holds the context.
struct ScreenGlFrame {
  uint32_t framebuffer = 0;
  uint32_t colour = 0;
  uint32_t depth = 0;
};

// Makes the frame for the current context, with a depth buffer of
// depthBits, and directs drawing into it; false when the driver cannot.
bool MakeScreenGlFrame(ScreenGlFrame& frame, int depthBits);
// Shows the frame in the window's own framebuffer of width by height
// pixels, which the caller then swaps; drawing goes on into the frame.
void ShowScreenGlFrame(const ScreenGlFrame& frame, int width, int height);
// Deletes the frame (its context current).
void ReleaseScreenGlFrame(ScreenGlFrame& frame);
