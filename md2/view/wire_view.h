// The wire-frame model view of md2-wire, without its window: the view state and what
// the keys do to it, the projection of a model point, the decision how (and whether) an
// edge is drawn, and one drawing pass over the model. The pass draws through the two
// window operations it is given, so it runs with the real window in the program and
// with recorders in tests.
#pragma once

#include <cstdint>

#include "md2/md2_reader.h"

// 16-bit values that wrap from 32767 to -32768.
struct WireState {
  int16_t frame;
  int16_t tilt;  // degrees about the model's x axis
  int16_t turn;  // degrees about the vertical axis that follows the tilt
  int16_t zoom;  // pixels per model unit at depth 0, times 200
};

constexpr WireState kStartState = {.frame = 0, .tilt = 90, .turn = 0, .zoom = 400};

// Projected position before rounding, y upwards. Both NaN for a point that cannot be
// drawn.
struct ScreenPoint {
  double x;
  double y;
};

// An edge in window pixels (y downwards), ready for DrawLine.
struct WireEdge {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};

// The reader's records, owned by the program for the whole run and zero at start.
struct WireRecords {
  Md2Header header;
  Md2Triangle triangle;
  Md2FrameHeader frameHeader;
  Md2PackedVertex vertex;
  ScreenPoint corner[3];
};

// What a pass draws on and with.
struct WireCanvas {
  int maxX;  // GraphMaxX
  int maxY;  // GraphMaxY
  uint32_t lineColour;
  void (*setDrawColor)(uint32_t colour);
  void (*drawLine)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
};

// Enter steps the frame, Space zooms, the arrows (or H, P, K, M) tilt and turn; any
// other code, Esc included, leaves the state as it is.
void ApplyKey(uint8_t keyCode, int32_t frameCount, WireState& state);

// Tilts, turns and projects a point onto the screen. A point at or behind the centre of
// projection, or one whose projection is not finite, gives NaN.
ScreenPoint ProjectPoint(const ModelPoint& point, const WireState& state, int maxX, int maxY);

// Rounds the ends to pixels and fits the edge into the 16-bit coordinate range. False
// when there is nothing to draw: an end is NaN, or no part of the edge is in range.
bool PlaceEdge(const ScreenPoint& from, const ScreenPoint& to, int maxY, WireEdge& edge);

// Reads, projects and draws every triangle of the current frame (at most 32767 of them).
void DrawWirePass(const WireState& state, const WireCanvas& canvas, WireRecords& records);
