// The group-code lines the reader looks for, written as DXF writes them:
// right-aligned in three columns. The reader compares whole lines with these
// texts, so " 10" and "10" are different lines.
#pragma once

namespace group {
// "  0" starts every entity, so a search that meets it has left the entity.
constexpr char kEntityStart[] = "  0";
constexpr char kText[] = "  1";
constexpr char kHandle[] = "  5";
// The first point, and the second, third and fourth (solid corners, a
// line's other end).
constexpr char kX1[] = " 10";
constexpr char kY1[] = " 20";
constexpr char kZ1[] = " 30";
constexpr char kX2[] = " 11";
constexpr char kY2[] = " 21";
constexpr char kZ2[] = " 31";
constexpr char kX3[] = " 12";
constexpr char kY3[] = " 22";
constexpr char kZ3[] = " 32";
constexpr char kX4[] = " 13";
constexpr char kY4[] = " 23";
constexpr char kZ4[] = " 33";
// Group 40 is a circle's radius and a text's height; 50 an arc's start angle
// and a text's rotation.
constexpr char kRadius[] = " 40";
constexpr char kTextHeight[] = " 40";
constexpr char kStartAngle[] = " 50";
constexpr char kRotation[] = " 50";
constexpr char kEndAngle[] = " 51";
// A 3D face's invisible edges: bit 1 for the edge from corner 1 to 2, ...,
// bit 8 for the one from corner 4 back to 1.
constexpr char kEdgeFlags[] = " 70";
}  // namespace group

// The name of the default layer, a lone zero: a text on that layer has it on
// a line before its point.
constexpr char kDefaultLayerName[] = "0";

// A polyline is closed, from its last vertex back to its first, when its
// handle (the value of group 5) reads "49". That is the whole closing rule:
// the polyline's flags are never looked at.
constexpr char kClosingHandle[] = "49";
