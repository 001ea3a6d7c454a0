// The two styles of dxf-view's lines and circles: exact, with the window's own
// line and circle, or sketched, where every line and circle becomes a chain of
// slightly bent quadratic curves that wander a few pixels off the figure and
// come out different on every drawing. Coordinates are window pixels.
#pragma once

#include <cstdint>

// A line or circle in either style: sketched when `sketched`, else exact.
void StrokeLine(bool sketched, double x1, double y1, double x2, double y2);
void StrokeCircle(bool sketched, double x, double y, double radius);

void SketchLine(double x1, double y1, double x2, double y2);
void SketchCircle(double x, double y, double radius);
// 19 straight pieces from (x0, y0) toward (x2, y2), bent toward the control
// point, for t = 0 to 0.9999 in steps of 0.05555.
void DrawQuadraticCurve(int32_t x0, int32_t y0, int32_t controlX, int32_t controlY, int32_t x2,
                        int32_t y2);

// 0 to 0.999 in steps of 0.001, uniformly.
double RandomFraction();
// value moved by up to half the spread either way.
double Jitter(double value, double spread);
// From a at t = 0 to b at t = 1, slow at both ends.
double EaseBetween(double a, double b, double t);
// Seeds RandomFraction's generator; dxf-view does it once, from the clock.
void SeedRandomFraction(uint32_t seed);
