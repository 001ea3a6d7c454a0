// The graphics window of the console viewers.
//
// One window per process: an 800x600 client area with four pages kept in
// memory, a drawing page and a shown page, 2D drawing clipped to the window,
// TrueType text and a queue of key bytes. Coordinates are 16-bit, origin top
// left, y down.
//
// kRgbDriver (9) gives colours as RGB values with red in the low byte;
// kPaletteDriver (3) gives 8-bit colours that index a 256-entry palette
// preset to the standard VGA palette. Every program opens kMode800x600 (6).
//
// Two platforms, chosen when the window opens:
//  - on screen (default): a desktop window served by a thread of its own,
//    which repaints, answers the close box and fills the key queue while the
//    program draws or waits;
//  - off screen (GRAPHWINDOW_PLATFORM=offscreen): the pages live in memory,
//    keys come from the script in GRAPHWINDOW_KEYS, and the shown page is
//    written as a PNG at every wait point when GRAPHWINDOW_SNAPSHOTS names a
//    folder.
// GRAPHWINDOW_TRACE=FILE writes one line per operation on either platform.
//
// Nothing here reports a failure to the caller. A window that cannot be
// opened ends the process with a message and status 1.
#pragma once

#include <cstdint>

#include "window/graph_codes.h"

struct GraphPoint {
  int32_t x;
  int32_t y;
};

// Set-up of a program that will use the OpenGL mode (SelectGLTarget), called
// before OpenGraphWindow: the on-screen window is then made with an OpenGL
// visual. Other programs get a plain window, which keeps OpenGL's driver out
// of their process altogether. It is not a window operation and is not
// traced; it holds for the rest of the process.
void EnableGraphGL();

void OpenGraphWindow(int driver, int mode, const char* title);
void CloseGraphWindow();

int GraphMaxX();
int GraphMaxY();

// Fills the drawing page with the background (black).
void ClearGraphWindow();

void SetDrawColor(uint32_t colour);
uint32_t MakeRgbColor(int red, int green, int blue);

void PlotPixel(int16_t x, int16_t y, uint32_t colour);
// PlotPixel(xs[j], ys[i], MakeRgbColor(red, green, blue)) for every row i
// below rowCount (the outer loop) and column j below columnCount, with the
// levels of rgb[i * columnCount + j] (red | green << 8 | blue << 16, each
// 0-255), in one operation (so traced, as those calls). At most
// kMaxGridColumns columns.
constexpr int kMaxGridColumns = 16;
void PlotRgbGrid(int rowCount, const int16_t* ys, int columnCount, const int16_t* xs,
                 const uint32_t* rgb);
// Both end points are drawn.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawCircle(int16_t x, int16_t y, int16_t radius);
// Counter-clockwise from startAngle to endAngle, in degrees; 0 points right,
// 90 up.
void DrawArc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, int16_t radius);

// kSolidFill (1) fills solid in the colour; kBackgroundFill (0) fills with
// the background.
void SetFillMode(int pattern, uint32_t colour);
// Filled and outlined in the drawing colour; fewer than two points draw
// nothing.
void FillPolygon(int count, const GraphPoint* points);

// kCourierNewFont (0) is "Courier New", kArialFont (3) and any other font
// "Arial". Direction 0 reads left to right,
// 90 reads upwards. A size under 6 means size x 8 pixels, otherwise pixels:
// the height of the character cell (ascent plus descent).
void SetTextFont(int font, int direction, int size);
// Horizontal: kAnchorLeft (0), kAnchorCentre (1), kAnchorRight (2). Vertical:
// kAnchorTop (0), kAnchorBottom (1), kAnchorBaseline (2). The anchor is the point of the text
// placed at DrawText's x, y.
void SetTextAnchor(int horizontal, int vertical);
// Single-byte text; bytes above 127 are Windows-1252 characters. Drawn in the
// drawing colour on a transparent background.
void DrawText(int16_t x, int16_t y, const char* text);

// Pages 0-3. Drawing goes to the drawing page, the window shows the shown
// page; other values are ignored.
void SetDrawPage(int page);
void SetShownPage(int page);

// Who asks for a key: a loop that does nothing but wait for one (kIdle), or
// a reader between two pieces of its work (kAtWork: an MCU, a scan, a line of
// a drawing). Off screen, polls that keep finding the queue empty make a wait
// point (see GRAPHWINDOW_KEYS): idle ones sooner than a reader's.
enum class KeyPoll { kIdle, kAtWork };

// Whether a key byte is queued.
inline bool KeyWaiting(KeyPoll poll = KeyPoll::kIdle);
// The next key byte, waiting while there is none; 0 at once without a window.
// An ordinary key gives its character code, a key without one gives 0 and
// then its PC scan code. The close box gives 0, 107.
uint8_t ReadKeyCode();

// OpenGL. True makes the window's OpenGL context current on the calling
// thread: a double-buffered RGBA context with 24 colour bits and 32 depth
// bits where the driver offers them (else the deepest it offers), in which
// OpenGL 1.x and GLU draw into the window instead of the pages. Off screen it
// is a context without a display, of the same size. False returns to the
// pages. Without a usable OpenGL, or when EnableGraphGL was not called before
// the window opened, the call ends the process with a message and status 1,
// as a window that cannot be opened does.
void SelectGLTarget(bool on);
// kPresentGLFrame (2) shows what OpenGL has drawn: the buffers are swapped (with the
// display's refresh where the driver allows). Off screen it is a wait point
// (see GRAPHWINDOW_KEYS) whose snapshot is the frame just presented. Other
// modes do nothing.
void PresentGraph(int mode);

// Whether the operations are being written to GRAPHWINDOW_TRACE. Drawing that
// later drawing of the same operation covers up may be left out only when
// they are not, since the trace would show the difference.
bool GraphTracing();

// An off-screen wait point is the KeyWaiting call that finds the queue empty
// for the kPollsToWaitPoint-th time in a row with no other operation in
// between, or for the kIdlePollsToWaitPoint-th time in a row of idle polls.
inline constexpr long kPollsToWaitPoint = 1000000;
inline constexpr long kIdlePollsToWaitPoint = 10000;

// KeyWaiting's definition, with what it needs of the window's own.
#include "window/graph_key_polls.h"
