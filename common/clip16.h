// Lines in the window's 16-bit coordinates.
//
// Drawing takes coordinates of -32768 to 32767. A figure computed in doubles
// may reach far beyond; holding each end at the limits on its own would bend
// the line, so a line is cut where it leaves that square instead, along its
// own direction, and only the cut ends are rounded.
#pragma once

#include <cstdint>

// Whether a value fits a 16-bit coordinate.
bool Fits16(double value);

// The value held within -32768 to 32767; NaN gives -32768.
int16_t Saturate16(double value);

// Cuts the line from (x1, y1) to (x2, y2) to the 16-bit square along its own
// direction, in place; cut ends are rounded to whole pixels (ties to even) and
// held within the square. A line that fits already is left as it is. False,
// with nothing to draw, for an end that is NaN, a line whose extent is not a
// finite number, or one that misses the square.
bool ClipToWindowRange(double& x1, double& y1, double& x2, double& y2);

// The same for the box from (left, top) to (right, bottom), whole numbers
// within the 16-bit square.
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double left, double top,
               double right, double bottom);
