// DrawDxfFile: two passes of the scan loop over the file, the first to find
// the drawing's bounds and keep its layers and blocks, the second to draw.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dxf/dxf_internal.h"
#include "window/graph_window.h"

int64_t dxfPlacedLimit = kMaxDxfPlacedEntities;
double dxfPatternWorkLimit = kMaxDxfPatternWork;
double dxfCurveWorkLimit = kMaxDxfCurveWork;

namespace {

int64_t lastPlaced = 0;

}  // namespace

int64_t DxfEntitiesPlaced() {
  return lastPlaced;
}

namespace {

struct Keyword {
  const char* name;
  DxfKind kind;
};

// Entities recognised on any line of the file, as they always were.
constexpr Keyword kAnyLine[] = {
    {"LINE", DxfKind::kLine},         {"CIRCLE", DxfKind::kCircle},
    {"ARC", DxfKind::kArc},           {"POINT", DxfKind::kPoint},
    {"TEXT", DxfKind::kText},         {"MTEXT", DxfKind::kMText},
    {"POLYLINE", DxfKind::kPolyline}, {"LWPOLYLINE", DxfKind::kLightPolyline},
    {"SOLID", DxfKind::kSolid},       {"3DFACE", DxfKind::kFace},
};

// Entities recognised only where an entity starts, after a group code 0:
// their names are common words that texts and names may hold.
constexpr Keyword kAfterEntityStart[] = {
    {"INSERT", DxfKind::kInsert},    {"DIMENSION", DxfKind::kDimension},
    {"LEADER", DxfKind::kLeader},    {"ELLIPSE", DxfKind::kEllipse},
    {"SPLINE", DxfKind::kSpline},    {"HATCH", DxfKind::kHatch},
    {"ATTRIB", DxfKind::kAttribute}, {"TRACE", DxfKind::kSolid},
};

bool KindOf(const DxfReaderState& state, DxfKind* kind) {
  for (const Keyword& k : kAnyLine) {
    if (LineIs(state.keywordLine, k.name)) {
      *kind = k.kind;
      return true;
    }
  }
  if (!state.keywordAfterEntityStart) return false;
  for (const Keyword& k : kAfterEntityStart) {
    if (LineIs(state.keywordLine, k.name)) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

// A POLYLINE's VERTEX entities up to its SEQEND join its record. Anything
// else there is left in the keyword line for the next cycle.
bool ReadVertices(DxfReaderState& state, DxfEntityRecord* record) {
  for (;;) {
    if (AtDxfTextEnd(state)) {
      state.ranOut = true;
      return false;
    }
    ReadTextLine(state, state.keywordLine);
    if (LineIs(state.keywordLine, "VERTEX")) {
      if (!ReadMoreGroups(state, record, DxfKind::kVertex)) return false;
      if (state.keywordWaiting) return true;
      continue;
    }
    if (LineIs(state.keywordLine, "SEQEND")) {
      const size_t end = state.arena.used;
      const bool read = ReadEntityGroups(state, DxfKind::kPassedOver) != nullptr;
      state.arena.used = end;
      return read || !state.ranOut;
    }
    state.keywordWaiting = true;
    state.waitingAfterEntityStart = true;
    return true;
  }
}

// Reads an entity; in a block definition of the first pass it is kept
// there, elsewhere in a block it is read past, and anywhere else drawn.
void ReadEntity(DxfReaderState& state, DxfKind kind) {
  const size_t mark = state.arena.used;
  DxfEntityRecord* record = ReadEntityGroups(state, kind);
  if (record && kind == DxfKind::kPolyline && !ReadVertices(state, record)) record = nullptr;
  if (!record || state.arena.full) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  if (state.inBlockDefinition) {
    if (!state.firstScan || state.currentBlock < 0) state.arena.used = mark;
    return;
  }
  if (!state.decidedAtOnce) {
    // At the first entity, with the header read: when it gives extents,
    // drawing starts at once with them, as most drawings' extents are
    // right; the bounds found meanwhile tell afterwards whether they were.
    state.decidedAtOnce = true;
    if (HeaderExtentsUsable(state)) {
      ChooseMapping(state);
      state.pass = DxfPass::kDraw;
      state.drawingAtOnce = true;
    }
  }
  if (!EntityIsHidden(state, record)) PlaceEntity(state, record, kIdentity, 0, false);
  state.arena.used = mark;
}

// The two extents of the header, each only until both have been read.
void ReadExtent(DxfReaderState& state, double& x, double& y) {
  if (!FindLine(state, group::kX1)) return;
  x = ReadNumber(state);
  if (!FindLine(state, group::kY1)) return;
  y = ReadNumber(state);
  ++state.extentsRead;
}

// A header variable's text value: its code line, then the value.
void ReadHeaderText(DxfReaderState& state, char* out, size_t capacity) {
  ReadTextLine(state, state.searchLine);
  ReadTextLine(state, state.textLine);
  const size_t length = std::min(std::strlen(state.textLine.text), capacity - 1);
  std::memcpy(out, state.textLine.text, length);
  out[length] = 0;
}

void ReadHeader(DxfReaderState& state) {
  const DxfLine& keyword = state.keywordLine;
  if (state.extentsRead < 2 && state.firstScan) {
    if (LineIs(keyword, "$EXTMIN")) ReadExtent(state, state.extMinX, state.extMinY);
    if (!state.ranOut && LineIs(keyword, "$EXTMAX"))
      ReadExtent(state, state.extMaxX, state.extMaxY);
  }
  if (LineIs(keyword, "$ACADVER")) {
    char version[16];
    ReadHeaderText(state, version, sizeof version);
    // AC1021 and later write their texts in UTF-8.
    state.utf8Texts = std::strncmp(version, "AC", 2) == 0 && std::strcmp(version + 2, "1021") >= 0;
  }
  if (LineIs(keyword, "$DWGCODEPAGE")) ReadHeaderText(state, state.codePage, sizeof state.codePage);
}

}  // namespace

void RunDxfScan(DxfReaderState& state) {
  for (;;) {
    if (state.keywordWaiting) {
      state.keywordWaiting = false;
      state.keywordAfterEntityStart = state.waitingAfterEntityStart;
    } else {
      // A text that ends without "EOF" ends the pass as that line would.
      if (AtDxfTextEnd(state)) return;
      state.keywordAfterEntityStart = state.lastLineStartsEntity;
      ReadTextLine(state, state.keywordLine);
    }
    const DxfLine& keyword = state.keywordLine;
    if (keyword.length > 0 && keyword.text[0] == '$') ReadHeader(state);
    DxfKind kind;
    if (!state.ranOut && KindOf(state, &kind)) {
      ReadEntity(state, kind);
    } else if (!state.ranOut && state.keywordAfterEntityStart) {
      if (LineIs(keyword, "BLOCK")) ReadBlockStart(state);
      if (LineIs(keyword, "ENDBLK")) ReadBlockEnd(state);
      if (LineIs(keyword, "LAYER")) ReadLayerEntry(state);
    }
    if (state.ranOut || state.stopped || LineIs(keyword, "EOF")) return;
    if (KeyWaiting(KeyPoll::kAtWork)) {
      state.stopped = true;
      return;
    }
  }
}

namespace {

// Another pass over the whole file, from its start.
void RunAgain(DxfReaderState& state) {
  RewindDxfFile(state);
  state.inBlockDefinition = false;
  state.currentBlock = -1;
  state.placed = 0;
  state.leftOut = 0;
  state.patternWork = 0;
  state.patternsLeftOut = 0;
  state.curveWork = 0;
  state.curvesCoarse = 0;
  state.missedBlock = false;
  RunDxfScan(state);
}

}  // namespace

void DrawDxfFile(const char* fileName, bool sketched) {
  // The read buffer and the block table make the record large: kept off
  // the stack. dxf-view draws one file at a time, on one thread.
  static DxfReaderState state;
  const DxfArena arena = state.arena;
  StartDxfState(state);
  state.arena = arena;
  state.sketched = sketched;
  if (!OpenDxfFile(state, fileName)) return;
  state.screenX1 = GraphMaxX();
  state.screenY1 = GraphMaxY();
  state.pointColour = static_cast<uint8_t>(MakeRgbColor(255, 255, 255) & 0xFF);
  std::snprintf(state.codePage, sizeof state.codePage, "ANSI_1252");
  state.placedLimit = dxfPlacedLimit;
  state.patternWorkLimit = dxfPatternWorkLimit;
  state.curveWorkLimit = dxfCurveWorkLimit;
  ResetDxfArena(state.arena);
  try {
    state.pass = DxfPass::kMeasure;
    state.firstScan = true;
    RunDxfScan(state);
    state.firstScan = false;
    // A reference drawn at once before its block was read left that block
    // out of the picture and the bounds.
    const bool blockCameLate = state.missedBlock && state.blockCount > state.blocksAtFirstMiss;
    if (!state.stopped && !(state.drawingAtOnce && !blockCameLate && HeaderExtentsFit(state))) {
      if (state.drawingAtOnce) {
        // Drawn with extents that do not hold the drawing, or without a
        // block: again, with the drawing's own bounds.
        ClearGraphWindow();
        if (blockCameLate) {
          state.bounds = {};
          state.pass = DxfPass::kMeasure;
          RunAgain(state);
        }
      }
      if (!state.stopped) {
        ChooseMapping(state);
        state.pass = DxfPass::kDraw;
        RunAgain(state);
      }
    }
  } catch (const DxfRunError&) {
    CloseDxfFile(state);
    throw;
  }
  CloseDxfFile(state);
  lastPlaced = state.placed;
  if (state.leftOut > 0 && !state.stopped)
    std::printf(
        "The drawing places more than %lld entities: the first %lld are drawn, %.0f left out\n",
        static_cast<long long>(state.placedLimit), static_cast<long long>(state.placedLimit),
        state.leftOut);
  if (state.patternsLeftOut > 0 && !state.stopped)
    std::printf(
        "The drawing's hatch patterns need more than %.0f steps: %lld of their families are "
        "left out, drawn as outlines\n",
        state.patternWorkLimit, static_cast<long long>(state.patternsLeftOut));
  if (state.curvesCoarse > 0 && !state.stopped)
    std::printf(
        "The drawing's curves need more than %.0f pieces: %lld of them are drawn coarsely\n",
        state.curveWorkLimit, static_cast<long long>(state.curvesCoarse));
}
