// The state of one DrawDxfFile call and the procedures that work on it, for
// the reader's own files and its tests.
#pragma once

#include <cstdint>

#include "dxf/dxf_group_codes.h"
#include "dxf/dxf_reader.h"

// Where a polyline reader is in its vertices: none read yet, a previous
// vertex known (the next one draws a segment from it), or, for a light-weight
// polyline, the end of the vertex list met.
constexpr uint8_t kNoVertex = 0;
constexpr uint8_t kPreviousVertex = 1;
constexpr uint8_t kVertexListEnded = 2;

// A line as the reader keeps it: its first kMaxDxfLineText bytes and its whole
// length. Nothing the reader compares lines with is longer, and texts are
// drawn cut to that length.
constexpr int kMaxDxfLineText = 255;
struct DxfLine {
  int32_t length;                  // of the whole line, up to INT32_MAX
  char text[kMaxDxfLineText + 1];  // the first bytes, 0-terminated
};

// Whether the line is exactly this text.
bool LineIs(const DxfLine& line, const char* text);

// 256 KiB: a 50 MB drawing takes 200 read calls.
constexpr int32_t kDxfReadBufferSize = 262144;

struct DxfReaderState {
  // The style of this drawing's lines and circles: sketched or exact.
  bool sketched;
  // The file and the part of it around the read position.
  int file;  // descriptor, -1 when none is open
  int32_t bufferLength;
  int32_t bufferIndex;
  // The readable text has ended: the end of the file or a character 26.
  bool ended;
  // A search ran into the end of the text: the pass ends without drawing the
  // entity being read.
  bool ranOut;
  // The file writes its group codes without leading blanks ("0" before its
  // first "SECTION"): a one- to three-digit line at a group-code position
  // (the 1st, 3rd, 5th, ... line) reads as that code right-aligned in three
  // columns ("  0", " 10").
  bool unpadded;
  int64_t linesRead;  // whole lines taken from the file so far
  uint8_t readBuffer[kDxfReadBufferSize];

  DxfLine keywordLine;
  DxfLine searchLine;
  DxfLine textLine;
  uint8_t extentsRead;
  double extMinX, extMinY, extMaxX, extMaxY;
  int32_t screenX0, screenY0, screenX1, screenY1;
  double sizeX, sizeY, drawingMean;
  double screenMeanHigh, screenMeanLow;
  // Extents of zero or unbounded size: the mapping is one to one instead.
  bool oneToOne;

  // Entity values; the first seven are cleared at every scan cycle.
  double x1, y1, x2, y2;
  double radius, startAngle, endAngle;
  double textHeight, rotation;
  double corners[4][2];
  int cornerCount;
  uint8_t vertexState;  // kNoVertex, kPreviousVertex or kVertexListEnded
  bool haveFirstVertex;
  double firstVertexX, firstVertexY;
  uint8_t pointColour;
};

// --- Line stream --------------------------------------------------------------------

// Everything zero, no file.
void StartDxfState(DxfReaderState& state);
// Opens the file (only the first 255 characters of the name count); false
// when it cannot be opened.
bool OpenDxfFile(DxfReaderState& state, const char* fileName);
void CloseDxfFile(DxfReaderState& state);

// Reads up to the next line end (LF, CR, or CR LF) and past it. At the end of
// the text: an empty line, nothing consumed.
void ReadTextLine(DxfReaderState& state, DxfLine& target);
// Whether every byte of the readable text has been consumed.
bool AtDxfTextEnd(DxfReaderState& state);

// The searches read into searchLine. Each returns false, and sets ranOut,
// when the text ends before the line comes.
bool FindLine(DxfReaderState& state, const char* code);
bool FindEitherLine(DxfReaderState& state, const char* a, const char* b);
bool SkipToLine(DxfReaderState& state, const char* code);
// The number that follows, then past the end of its line. Throws
// DxfRunError 106 when the run of characters there is not a number.
double ReadNumber(DxfReaderState& state);
void ReadElevation(DxfReaderState& state, const char* code);

// Whether the characters are a number: an optional sign, digits with an
// optional point (at least one digit before or after it), an optional
// exponent. Its value when they are.
bool ParseDxfNumber(const char* text, int32_t length, double* value);

// --- Mapping -------------------------------------------------------------------------

void RefreshMapping(DxfReaderState& state);
// Window positions, rounded to whole pixels but kept as doubles: the callers
// check that they fit before handing them on.
double MapX(const DxfReaderState& state, double x);
double MapY(const DxfReaderState& state, double y);
double MapRadius(const DxfReaderState& state, double r);

// --- Entity readers ---------------------------------------------------------------------

void ReadLineEntity(DxfReaderState& state);
void ReadCircleEntity(DxfReaderState& state);
void ReadArcEntity(DxfReaderState& state);
void ReadPointEntity(DxfReaderState& state);
void ReadTextEntity(DxfReaderState& state);
void ReadPolylineEntity(DxfReaderState& state);
void ReadLightPolylineEntity(DxfReaderState& state);
void ReadSolidEntity(DxfReaderState& state);
// A 3D face as the outline of its corners, seen from above.
void Read3dFaceEntity(DxfReaderState& state);

// The scan loop over the open file.
void RunDxfScan(DxfReaderState& state);

// DrawLine with the end points rounded and cut to the window's 16-bit
// coordinates along the line's own direction; nothing for a line with a NaN
// end.
void DrawDxfLine(double x1, double y1, double x2, double y2);
