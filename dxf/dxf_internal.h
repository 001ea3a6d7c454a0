// The state of one DrawDxfFile call and the procedures that work on it, for
// the reader's own files and its tests. Each section names the file that
// holds its procedures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dxf/dxf_group_codes.h"
#include "dxf/dxf_reader.h"

// A line as the reader keeps it: its first kMaxDxfLineText bytes and its whole
// length. Nothing the reader compares lines with is longer, and each text
// group is kept to that length.
constexpr int kMaxDxfLineText = 255;
struct DxfLine {
  int32_t length;                  // of the whole line, up to INT32_MAX
  char text[kMaxDxfLineText + 1];  // the first bytes, 0-terminated
};

// Whether the line is exactly this text.
bool LineIs(const DxfLine& line, const char* text);

// 256 KiB: a 50 MB drawing takes 200 read calls.
constexpr int32_t kDxfReadBufferSize = 262144;

// --- Drawing-space geometry ------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// An affine map of the plane: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
// A placed block, an entity's own axes (its normal) and the two together are
// each one of these.
struct DxfTransform {
  double xx, xy, yx, yy, x0, y0;
};

constexpr DxfTransform kIdentity = {1, 0, 0, 1, 0, 0};

// The drawing's own bounds, as the first pass finds them.
struct DxfBounds {
  bool any;
  double minX, minY, maxX, maxY;
};

// --- Kept data ------------------------------------------------------------------------

// One region of memory for what a drawing keeps: the groups of the entity
// being read, and the block definitions, which stay for the whole call.
// Reserved once for the process and touched only as far as it is used, so
// no input can make the reader take more; an entity that does not fit is
// left out.
constexpr size_t kDxfArenaBytes = size_t{512} << 20;
struct DxfArena {
  uint8_t* base;
  size_t used;
  bool full;  // something was left out for want of room
};

// A group as kept: its code, and a number or the length of the text that
// follows it (rounded up to 8 bytes).
struct DxfGroup {
  int32_t code;
  int32_t textLength;  // -1 for a number
  double value;
};

// The kinds of entity the reader draws.
enum class DxfKind : uint8_t {
  kLine,
  kCircle,
  kArc,
  kPoint,
  kText,
  kAttribute,
  kMText,
  kPolyline,
  kLightPolyline,
  kSolid,
  kFace,
  kEllipse,
  kSpline,
  kHatch,
  kInsert,
  kDimension,
  kLeader,
  // Records that are not drawn: a layer, a block's start, a vertex, and
  // whatever is only read past.
  kLayer,
  kBlockStart,
  kVertex,
  kPassedOver,
  kCount
};

// An entity as kept: its kind and layer, then its groups; `bytes` counts
// the whole record.
struct DxfEntityRecord {
  DxfKind kind;
  bool onLayerZero;  // takes the visibility of the block reference it is in
  uint32_t bytes;
};

// A POLYLINE keeps its VERTEX entities' groups after its own, each vertex
// after a group of this code.
constexpr int32_t kVertexMark = -100;

constexpr int kMaxDxfBlocks = 32768;
constexpr int kDxfBlockSlots = 65536;  // hash slots, twice the blocks
struct DxfBlock {
  uint32_t name;  // arena offset of the name, 0-terminated
  double baseX, baseY;
  uint32_t first, end;  // arena offsets of its entity records
  // The entities one reference to it places (inserts counted through),
  // once known; -1 not known yet, -2 being counted (a cycle).
  double placedEntities;
  // The box of what it draws, in its own coordinates, once known.
  uint8_t boxState;  // kBoxUnknown, kBoxBeingFound, kBoxKnown, kBoxNone
  DxfBounds box;
};
constexpr uint8_t kBoxUnknown = 0;
constexpr uint8_t kBoxBeingFound = 1;
constexpr uint8_t kBoxKnown = 2;
constexpr uint8_t kBoxNone = 3;  // no box can be told: a cycle, or nested too deep

constexpr int kDxfLayerSlots = 8192;

// How far block references may nest.
constexpr int kMaxDxfInsertDepth = 16;
// The entities one drawing places at most; what is beyond is counted and
// said on the console.
constexpr int64_t kMaxDxfPlacedEntities = 20000000;
// The work of all the hatch patterns of one picture at most, in crossings of
// a pattern line with a boundary piece and in dashes: past it, a pattern's
// families are left out (their hatches keep their outlines) and the console
// says how many.
constexpr double kMaxDxfPatternWork = 5e7;
// The pieces that a picture's curves (ellipses, arcs of bulges, splines) are
// flattened into at most, with the points worked out to find them: past it,
// curves are drawn coarsely (an eighth of a turn, or a knot span, a piece),
// and the console says how many were.
constexpr double kMaxDxfCurveWork = 2e7;

// The two passes over a file: the first finds the bounds and keeps the
// blocks and layers, the second draws.
enum class DxfPass : uint8_t { kMeasure, kDraw };

struct DxfReaderState {
  // The style of this drawing's lines and circles: sketched or exact.
  bool sketched;
  DxfPass pass;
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
  // Whether the last line read was the group code 0, and whether the line
  // before the keyword line was: entity names follow it.
  bool lastLineStartsEntity;
  bool keywordAfterEntityStart;
  // keywordLine already holds the next cycle's line: a reader read it
  // looking for more of its own entity, after the code 0 that ended the
  // entity or where a group code should have been.
  bool keywordWaiting;
  bool waitingAfterEntityStart;
  uint8_t readBuffer[kDxfReadBufferSize];

  DxfLine keywordLine;
  DxfLine searchLine;
  DxfLine textLine;

  // The header: extents, version and code page.
  uint8_t extentsRead;
  double extMinX, extMinY, extMaxX, extMaxY;
  bool utf8Texts;     // AC1021 and later
  char codePage[32];  // $DWGCODEPAGE, "ANSI_1252" when not given

  // The mapping to the window.
  int32_t screenX1, screenY1;  // GraphMaxX, GraphMaxY
  DxfBounds bounds;
  // Window x = round(scale (x - mapMinX) + marginX), window y likewise and
  // turned upside down.
  double scale, mapMinX, mapMinY, marginX, marginY;

  DxfArena arena;
  // Blocks by name, and the block whose definition is being read (-1 none).
  int32_t blockCount;
  int32_t blockSlots[kDxfBlockSlots];  // block index + 1, 0 empty
  DxfBlock blocks[kMaxDxfBlocks];
  int32_t currentBlock;
  bool inBlockDefinition;
  // The blocks being placed, outermost first: a block met again is a cycle.
  int32_t placing[kMaxDxfInsertDepth + 1];
  // Hidden layers by name: arena offsets of their names, 0 empty.
  uint32_t hiddenLayers[kDxfLayerSlots];
  // Placed entities: drawn or measured, and left out past the limit.
  int64_t placedLimit;
  int64_t placed;
  double leftOut;
  // The hatch patterns' work so far in this pass, its limit, and the
  // families left out past it.
  double patternWork, patternWorkLimit;
  int64_t patternsLeftOut;
  // The same for the curves' pieces, and the curves drawn coarsely.
  double curveWork, curveWorkLimit;
  int64_t curvesCoarse;
  // A key came while a long placement went on: the pass ends.
  bool stopped;
  // A block's box is being found: entities are measured, not counted.
  bool boxing;
  // The first time through the file, which keeps the header's values, the
  // layers and the blocks.
  bool firstScan;
  // Whether the first scan has decided to draw at once, with the header's
  // extents, at its first entity; and whether a reference then named a
  // block not yet read.
  bool decidedAtOnce, drawingAtOnce, missedBlock;
  int32_t blocksAtFirstMiss;

  uint8_t pointColour;
};

// --- Line stream (dxf_stream.cpp) ---------------------------------------------------------

// Everything zero, no file.
void StartDxfState(DxfReaderState& state);
// Opens the file (only the first 255 characters of the name count); false
// when it cannot be opened.
bool OpenDxfFile(DxfReaderState& state, const char* fileName);
// Back to the start of the open file for the second pass.
void RewindDxfFile(DxfReaderState& state);
void CloseDxfFile(DxfReaderState& state);

// Reads up to the next line end (LF, CR, or CR LF) and past it. At the end of
// the text: an empty line, nothing consumed.
void ReadTextLine(DxfReaderState& state, DxfLine& target);
// Moves past the next line end without keeping the line.
void SkipTextLine(DxfReaderState& state);
// Whether every byte of the readable text has been consumed.
bool AtDxfTextEnd(DxfReaderState& state);

// The searches read into searchLine. Each returns false, and sets ranOut,
// when the text ends before the line comes.
bool FindLine(DxfReaderState& state, const char* code);
// The number that follows, then past the end of its line. Throws
// DxfRunError 106 when the run of characters there is not a number.
double ReadNumber(DxfReaderState& state);

// Whether the characters are a number: an optional sign, digits with an
// optional point (at least one digit before or after it), an optional
// exponent. Its value when they are.
bool ParseDxfNumber(const char* text, int32_t length, double* value);
// The group code a code line holds: digits with blanks around them, with or
// without the padding; kNotAGroupCode for anything else.
constexpr int32_t kNotAGroupCode = INT32_MIN;
int32_t GroupCodeOf(const DxfLine& line);

// --- Kept groups (dxf_groups.cpp) ---------------------------------------------------------

void ResetDxfArena(DxfArena& arena);
// Room for `bytes` (rounded up to 8) at the end of the arena, or nullptr
// (and `full`) when there is none.
void* ArenaTake(DxfArena& arena, size_t bytes);
inline uint8_t* ArenaAt(const DxfArena& arena, uint32_t offset) {
  return arena.base + offset;
}

// Reads the groups of the entity whose name was the keyword line, up to the
// group code 0 that ends it (or a line that is no group code, which is left
// in the keyword line for the scan loop), into a new entity record at the end of the
// arena: the numbers of the codes its kind draws from (a value there that is
// not a number ends the drawing with 106), the texts of codes 1, 2, 3 and
// 8; other groups are passed over. Null when the text ends first (ranOut)
// or the arena is full; the record's groups are then gone.
DxfEntityRecord* ReadEntityGroups(DxfReaderState& state, DxfKind kind);
// Adds groups of the next entity (a VERTEX of a POLYLINE) to the record.
bool ReadMoreGroups(DxfReaderState& state, DxfEntityRecord* record, DxfKind codesOf);
// Whether the entity lies on a hidden layer or in paper space: such
// entities are read and dropped.
bool EntityIsHidden(const DxfReaderState& state, const DxfEntityRecord* record);

// Walks the groups of a record.
struct DxfGroupCursor {
  const uint8_t* at;
  const uint8_t* end;
};
DxfGroupCursor GroupsOf(const DxfEntityRecord* record);
// The next group and, for a text, its bytes (0-terminated); false at the end.
bool NextGroup(DxfGroupCursor& cursor, DxfGroup& group, const char** text);
// The last value of a code, or `fallback` when the record has none.
double GroupValue(const DxfEntityRecord* record, int32_t code, double fallback);
// A group's number as the integer a flag or count is: its whole part, 0 for
// a value beyond 32 bits (or NaN).
inline int32_t DxfInt(double value) {
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}
const char* GroupText(const DxfEntityRecord* record, int32_t code);
bool HasGroup(const DxfEntityRecord* record, int32_t code);

// --- Layers and blocks (dxf_blocks.cpp) ---------------------------------------------------

// A LAYER table entry: switched off (negative colour) or frozen (flag 1)
// layers hide their entities.
void ReadLayerEntry(DxfReaderState& state);
bool LayerIsHidden(const DxfReaderState& state, const char* name);

// BLOCK starts a definition: the entities up to ENDBLK are kept under its
// name instead of drawn. ENDBLK ends it.
void ReadBlockStart(DxfReaderState& state);
void ReadBlockEnd(DxfReaderState& state);
int32_t FindBlock(const DxfReaderState& state, const char* name);

// Draws (or measures) an entity record through a transform: the one place
// every entity, loose or in a block, goes through. `depth` counts the block
// references it lies in; `insertHidden` whether the reference it lies in is
// on a hidden layer.
void PlaceEntity(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                 int depth, bool insertHidden);

// --- Transforms and the window (dxf_mapping.cpp) ------------------------------------------

DxfTransform Compose(const DxfTransform& outer, const DxfTransform& inner);
void ApplyTransform(const DxfTransform& t, double x, double y, double& outX, double& outY);
// How far the transform stretches a unit length at most.
double StretchOf(const DxfTransform& t);
// Whether it keeps circles circles: a turn, a uniform scale, a mirror.
bool KeepsCircles(const DxfTransform& t);
// An entity's own axes from its normal (groups 210, 220, 230) by the
// arbitrary-axis rule, seen from above, its elevation along the normal
// included.
DxfTransform NormalAxes(double nx, double ny, double nz, double elevation);

// Whether the header gives both extents, finite and of some width and
// height; and whether they also hold the bounds found so far within half
// their size on every side.
bool HeaderExtentsUsable(const DxfReaderState& state);
bool HeaderExtentsFit(const DxfReaderState& state);
// Sets the mapping from the header extents when they fit, else from the
// bounds found.
void ChooseMapping(DxfReaderState& state);
// Window positions, rounded to whole pixels but kept as doubles: the callers
// check that they fit before handing them on.
double MapX(const DxfReaderState& state, double x);
double MapY(const DxfReaderState& state, double y);
double MapRadius(const DxfReaderState& state, double r);
void ExtendBounds(DxfReaderState& state, double x, double y);

// --- Output: what the entities draw, measured or drawn (dxf_output.cpp) -------------------

// How a straight piece is drawn: with the LINE stroke (sketched in the
// sketched style) or always exactly.
enum class DxfStroke : uint8_t { kLineStroke, kExact };

void OutputSegment(DxfReaderState& state, const DxfTransform& t, double x1, double y1, double x2,
                   double y2, DxfStroke stroke);
void OutputCircle(DxfReaderState& state, const DxfTransform& t, double x, double y, double r);
// Degrees, counter-clockwise from start to end.
void OutputArc(DxfReaderState& state, const DxfTransform& t, double x, double y, double r,
               double startAngle, double endAngle);
void OutputPoint(DxfReaderState& state, const DxfTransform& t, double x, double y);
// A filled polygon of 3 or more points, as a SOLID is filled.
void OutputFill(DxfReaderState& state, const DxfTransform& t, const double* xy, int count);

// Anchors of a text at its point.
struct DxfTextPlace {
  double x, y;      // the point, in the entity's space
  double height;    // of capital letters, in the entity's space
  double rotation;  // degrees
  int horizontal;   // 0 left, 1 centre, 2 right
  int vertical;     // 0 top, 1 bottom, 2 baseline, 3 middle
};
// One line of text, already in the window's character set.
void OutputText(DxfReaderState& state, const DxfTransform& t, const DxfTextPlace& place,
                const char* text);

// A pen that draws a chain of straight pieces through a transform; the
// curves are flattened into it.
struct DxfPen {
  DxfReaderState* state;
  const DxfTransform* t;
  DxfStroke stroke;
  bool started;
  double x, y;
  // The greatest distance a piece may leave its curve, in the entity's own
  // units: half a pixel when drawing.
  double tolerance;
  // When set, the points are gathered here (x, y pairs) instead of drawn.
  double* collect;
  int collected, capacity;
};
DxfPen StartPen(DxfReaderState& state, const DxfTransform& t, DxfStroke stroke, double size);
void PenTo(DxfPen& pen, double x, double y);
// Whether a curve within the box (in the entity's own units) can add
// nothing to what the pen does: while measuring, a box inside the bounds
// found so far.
bool PenSkips(const DxfPen& pen, double minX, double minY, double maxX, double maxY);
void LiftPen(DxfPen& pen);

// --- Curves (dxf_curves.cpp) --------------------------------------------------------------

// The arc of an ellipse (parameters in radians, counter-clockwise).
void FlattenEllipse(DxfPen& pen, double cx, double cy, double majorX, double majorY, double minorX,
                    double minorY, double start, double end);
// The arc from one point to the next with a polyline bulge (the tangent of a
// quarter of its angle, positive counter-clockwise); the pen is at the
// first point and ends at the second.
void FlattenBulge(DxfPen& pen, double x1, double y1, double x2, double y2, double bulge);
// A B-spline of `degree` through its control points (x, y, weight) with its
// knots; without usable knots a clamped uniform vector is taken. False when
// nothing can be drawn of it.
bool FlattenSpline(DxfPen& pen, int degree, const double* knots, int knotCount,
                   const double* points, int pointCount);
// A cubic through the fit points (x, y pairs), leaving the first and
// arriving at the last along the tangents when they are given (null when
// not).
void FlattenFitPoints(DxfPen& pen, DxfArena& arena, const double* points, int count,
                      const double* startTangent, const double* endTangent);

// A spline as its groups give it: degree, knots (40), control points (10,
// 20) with their weights, fit points (11, 21) and end tangents (12, 22 and
// 13, 23). A SPLINE and a hatch's spline edge differ only in the codes of
// the degree and the weights.
struct DxfSpline {
  int32_t degreeCode, weightCode;
  int degree;
  double* knots;   // knotCount of them
  double* points;  // x, y, weight of pointCount control points
  double* fit;     // x, y of fitCount fit points
  int knotCount, pointCount, fitCount, weightCount;
  double tangent[2][2];
  bool tangentGiven[2];
};
// Counts a group for the room the spline needs.
void CountSplineGroup(DxfSpline& spline, int32_t code);
// Room in the arena for what was counted; false when there is none.
bool StartSpline(DxfSpline& spline, DxfArena& arena);
// Takes a group, in the order the groups come.
void TakeSplineGroup(DxfSpline& spline, int32_t code, double value);
// The spline through its control points, or, without any, through its fit
// points. Weights count only when every control point has a positive one.
void FlattenSplineData(DxfPen& pen, DxfArena& arena, DxfSpline& spline);

// --- Texts (dxf_text.cpp) -----------------------------------------------------------------

// A text group as the window's Windows-1252 text: UTF-8 or the drawing's
// code page decoded, \U+XXXX escapes and %%c, %%d, %%p replaced; `out`
// holds kMaxDxfLineText characters and the 0.
void ConvertDxfText(const DxfReaderState& state, const char* text, char* out);
// An MTEXT's text without its formatting codes, its lines separated by
// '\n'; at most `capacity` - 1 characters.
void PlainMText(const char* text, char* out, size_t capacity);

// --- Entities (dxf_entities.cpp, dxf_hatch.cpp) -------------------------------------------

// Which groups of an entity the reader keeps as numbers.
bool KeepsNumber(DxfKind kind, int32_t code);
// Draws a record of the kind, with its groups, through the transform.
void PlaceLine(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceCircle(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceArc(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlacePoint(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceText(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceMText(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlacePolyline(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceLightPolyline(DxfReaderState& state, const DxfEntityRecord* record,
                        const DxfTransform& t);
void PlaceSolid(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceFace(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceEllipse(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceSpline(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceLeader(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);
void PlaceHatch(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t);

// --- The scan loop (dxf_reader.cpp) -------------------------------------------------------

// The entities a drawing places at most: kMaxDxfPlacedEntities, less where
// a test or the fuzz target wants quicker runs.
extern int64_t dxfPlacedLimit;
// The work of a picture's hatch patterns at most: kMaxDxfPatternWork, less
// for the fuzz target.
extern double dxfPatternWorkLimit;
// The pieces of a picture's curves at most: kMaxDxfCurveWork, less for the
// fuzz target.
extern double dxfCurveWorkLimit;

// The scan loop over the open file, one pass.
void RunDxfScan(DxfReaderState& state);

// DrawLine with the end points rounded and cut to the window's 16-bit
// coordinates along the line's own direction; nothing for a line with a NaN
// end.
void DrawDxfLine(double x1, double y1, double x2, double y2);
