// Layers, block definitions and the placing of entities: every entity, loose
// or in a block, is drawn through PlaceEntity with the transform of the
// block references it lies in.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dxf/dxf_internal.h"
#include "window/graph_window.h"

namespace {

// Rows and columns of an array of block references at most, as DXF counts
// them.
constexpr double kMaxArrayCells = 65535;
// A key is looked for every this many placed entities.
constexpr int64_t kKeyCheckEvery = 65536;

// Names of layers and blocks are the same in any case.
uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const char* p = name; *p; ++p) {
    hash ^= static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(*p)));
    hash *= 16777619u;
  }
  return hash;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// A copy of the name in the arena; 0 when there is no room.
uint32_t KeepName(DxfArena& arena, const char* name) {
  const size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(ArenaTake(arena, length + 1));
  if (!copy) return 0;
  std::memcpy(copy, name, length + 1);
  return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(copy) - arena.base);
}

}  // namespace

// --- Layers -----------------------------------------------------------------------------

void ReadLayerEntry(DxfReaderState& state) {
  const size_t mark = state.arena.used;
  const DxfEntityRecord* record = ReadEntityGroups(state, DxfKind::kLayer);
  if (!record) return;
  const char* name = GroupText(record, 2);
  if (state.inBlockDefinition) {
    // A layer inside a block definition is kept nowhere: the block's
    // records stay together.
    state.arena.used = mark;
    return;
  }
  const bool hidden = GroupValue(record, 62, 7) < 0 || (DxfInt(GroupValue(record, 70, 0)) & 1);
  state.arena.used = mark;
  // The layers are kept the first time through the file.
  if (!name || !hidden || !state.firstScan || LayerIsHidden(state, name)) return;
  char copy[kMaxDxfLineText + 1];
  std::snprintf(copy, sizeof copy, "%s", name);
  uint32_t slot = NameHash(copy) % kDxfLayerSlots;
  for (int tries = 0; tries < kDxfLayerSlots; ++tries, slot = (slot + 1) % kDxfLayerSlots) {
    if (state.hiddenLayers[slot] != 0) continue;
    state.hiddenLayers[slot] = KeepName(state.arena, copy);
    return;
  }
}

bool LayerIsHidden(const DxfReaderState& state, const char* name) {
  uint32_t slot = NameHash(name) % kDxfLayerSlots;
  for (int tries = 0; tries < kDxfLayerSlots; ++tries, slot = (slot + 1) % kDxfLayerSlots) {
    const uint32_t kept = state.hiddenLayers[slot];
    if (kept == 0) return false;
    if (SameName(reinterpret_cast<const char*>(ArenaAt(state.arena, kept)), name)) return true;
  }
  return false;
}

// --- Blocks -----------------------------------------------------------------------------

int32_t FindBlock(const DxfReaderState& state, const char* name) {
  uint32_t slot = NameHash(name) % kDxfBlockSlots;
  for (int tries = 0; tries < kDxfBlockSlots; ++tries, slot = (slot + 1) % kDxfBlockSlots) {
    const int32_t index = state.blockSlots[slot] - 1;
    if (index < 0) return -1;
    const DxfBlock& block = state.blocks[index];
    if (SameName(reinterpret_cast<const char*>(ArenaAt(state.arena, block.name)), name))
      return index;
  }
  return -1;
}

void ReadBlockStart(DxfReaderState& state) {
  const size_t mark = state.arena.used;
  // A block that starts inside another ends that one first.
  if (state.currentBlock >= 0) state.blocks[state.currentBlock].end = static_cast<uint32_t>(mark);
  const DxfEntityRecord* record = ReadEntityGroups(state, DxfKind::kBlockStart);
  state.inBlockDefinition = true;
  state.currentBlock = -1;
  if (!record) return;
  char name[kMaxDxfLineText + 1] = "";
  if (const char* given = GroupText(record, 2)) std::snprintf(name, sizeof name, "%s", given);
  const double baseX = GroupValue(record, 10, 0), baseY = GroupValue(record, 20, 0);
  state.arena.used = mark;
  // Blocks are kept the first time through the file; after that their
  // entities are read past. A name met again keeps its first definition.
  if (!state.firstScan || name[0] == 0 || FindBlock(state, name) >= 0 ||
      state.blockCount >= kMaxDxfBlocks)
    return;
  const uint32_t kept = KeepName(state.arena, name);
  if (kept == 0) return;
  const int32_t index = state.blockCount++;
  state.blocks[index] = {kept,
                         baseX,
                         baseY,
                         static_cast<uint32_t>(state.arena.used),
                         static_cast<uint32_t>(state.arena.used),
                         -1,
                         kBoxUnknown,
                         {}};
  uint32_t slot = NameHash(name) % kDxfBlockSlots;
  while (state.blockSlots[slot] != 0) slot = (slot + 1) % kDxfBlockSlots;
  state.blockSlots[slot] = index + 1;
  state.currentBlock = index;
}

void ReadBlockEnd(DxfReaderState& state) {
  const size_t mark = state.arena.used;
  ReadEntityGroups(state, DxfKind::kPassedOver);
  state.arena.used = mark;
  if (state.currentBlock >= 0) state.blocks[state.currentBlock].end = static_cast<uint32_t>(mark);
  state.inBlockDefinition = false;
  state.currentBlock = -1;
}

// --- Placing ----------------------------------------------------------------------------

namespace {

// A reference to a block not read (yet): when the block comes later in the
// file, what was drawn at once lacks it.
void NoteMissingBlock(DxfReaderState& state, int32_t index) {
  if (index >= 0 || state.missedBlock) return;
  state.missedBlock = true;
  state.blocksAtFirstMiss = state.blockCount;
}

// Counts the entities of a cell passed over as placed, looking for a key as
// often as placing them one by one would.
void CountPassedOver(DxfReaderState& state, int64_t count) {
  const int64_t before = state.placed / kKeyCheckEvery;
  state.placed += count;
  if (state.placed / kKeyCheckEvery != before && KeyWaiting(KeyPoll::kAtWork)) state.stopped = true;
}

// A count of rows or columns: 1 to 65535.
double CellCount(double value) {
  if (!(value >= 1)) return 1;
  return std::floor(std::fmin(value, kMaxArrayCells));
}

bool IsReference(DxfKind kind) {
  return kind == DxfKind::kInsert || kind == DxfKind::kDimension;
}

double BlockEntities(DxfReaderState& state, int32_t index);

// The entities one reference places: each cell places its block's.
double ReferenceEntities(DxfReaderState& state, const DxfEntityRecord* record) {
  const char* name = GroupText(record, 2);
  const int32_t index = name ? FindBlock(state, name) : -1;
  if (index < 0) return 0;
  double cells = 1;
  if (record->kind == DxfKind::kInsert)
    cells = CellCount(GroupValue(record, 70, 1)) * CellCount(GroupValue(record, 71, 1));
  return cells * BlockEntities(state, index);
}

double BlockEntities(DxfReaderState& state, int32_t index) {
  DxfBlock& block = state.blocks[index];
  if (block.placedEntities >= 0) return block.placedEntities;
  if (block.placedEntities == -2) return 0;  // a cycle places nothing more
  block.placedEntities = -2;
  double count = 0;
  for (uint32_t at = block.first; at < block.end;) {
    const auto* record = reinterpret_cast<const DxfEntityRecord*>(ArenaAt(state.arena, at));
    count += IsReference(record->kind) ? ReferenceEntities(state, record) : 1;
    // A record that does not fit its block ends the walk (nothing else is
    // kept between a block's records, but a damaged file may try).
    if (record->bytes < sizeof(DxfEntityRecord) || record->bytes > block.end - at) break;
    at += record->bytes;
  }
  block.placedEntities = count;
  return count;
}

// The entities of a block, placed through the transform.
void PlaceBlock(DxfReaderState& state, int32_t index, const DxfTransform& t, int depth,
                bool hidden) {
  const DxfBlock& block = state.blocks[index];
  state.placing[depth] = index;
  for (uint32_t at = block.first; at < block.end && !state.stopped;) {
    const auto* record = reinterpret_cast<const DxfEntityRecord*>(ArenaAt(state.arena, at));
    PlaceEntity(state, record, t, depth + 1, hidden);
    // A record that does not fit its block ends the walk (nothing else is
    // kept between a block's records, but a damaged file may try).
    if (record->bytes < sizeof(DxfEntityRecord) || record->bytes > block.end - at) break;
    at += record->bytes;
  }
}

// Whether placing the block at this depth would nest too deep or come back
// to a block being placed.
bool CannotPlace(const DxfReaderState& state, int32_t index, int depth) {
  if (depth >= kMaxDxfInsertDepth) return true;
  for (int i = 0; i < depth; ++i)
    if (state.placing[i] == index) return true;
  return false;
}

// Where one cell of a reference puts its block: the reference lies in its
// own axes (its normal), the block in the reference's turned and scaled
// axes with its base point at the insertion point; the cells of an array
// follow the turned axes.
struct ReferencePlace {
  DxfTransform axes;
  double x, y, scaleX, scaleY, c, s;
  double columns, rows, columnSpacing, rowSpacing;
};

ReferencePlace PlaceOf(const DxfEntityRecord* record, const DxfTransform& t) {
  const double turn = GroupValue(record, 50, 0) * kDegree;
  return {Compose(t, NormalAxes(GroupValue(record, 210, 0), GroupValue(record, 220, 0),
                                GroupValue(record, 230, 1), GroupValue(record, 30, 0))),
          GroupValue(record, 10, 0),
          GroupValue(record, 20, 0),
          GroupValue(record, 41, 1),
          GroupValue(record, 42, 1),
          std::cos(turn),
          std::sin(turn),
          CellCount(GroupValue(record, 70, 1)),
          CellCount(GroupValue(record, 71, 1)),
          GroupValue(record, 44, 0),
          GroupValue(record, 45, 0)};
}

DxfTransform CellTransform(const ReferencePlace& p, const DxfBlock& block, double row,
                           double column) {
  const double dx = column * p.columnSpacing, dy = row * p.rowSpacing;
  const double px = p.x + p.c * dx - p.s * dy, py = p.y + p.s * dx + p.c * dy;
  const DxfTransform cell = {p.c * p.scaleX,
                             -p.s * p.scaleY,
                             p.s * p.scaleX,
                             p.c * p.scaleY,
                             px - (p.c * p.scaleX * block.baseX - p.s * p.scaleY * block.baseY),
                             py - (p.s * p.scaleX * block.baseX + p.c * p.scaleY * block.baseY)};
  return Compose(p.axes, cell);
}

// Calls `corner` with each corner of the box through the transform.
template <class Corner>
void BoxCorners(const DxfBounds& box, const DxfTransform& t, Corner corner) {
  const double xs[2] = {box.minX, box.maxX}, ys[2] = {box.minY, box.maxY};
  for (double bx : xs) {
    for (double by : ys) {
      double x, y;
      ApplyTransform(t, bx, by, x, y);
      corner(x, y);
    }
  }
}

const DxfBounds* BlockBox(DxfReaderState& state, int32_t index, int depth);

// Widens the bounds by what a reference in a block places: its block's box
// in the four corner cells of its array, which hold all the others.
bool BoxReference(DxfReaderState& state, const DxfEntityRecord* record, int depth) {
  const char* name = GroupText(record, 2);
  const int32_t index = name ? FindBlock(state, name) : -1;
  if (index < 0) return true;
  const DxfBounds* box = BlockBox(state, index, depth + 1);
  if (!box) return false;
  if (!box->any) return true;
  const auto extend = [&](double x, double y) { ExtendBounds(state, x, y); };
  if (record->kind == DxfKind::kDimension) {
    BoxCorners(*box, {1, 0, 0, 1, GroupValue(record, 12, 0), GroupValue(record, 22, 0)}, extend);
    return true;
  }
  const ReferencePlace place = PlaceOf(record, kIdentity);
  for (double row : {0.0, place.rows - 1})
    for (double column : {0.0, place.columns - 1})
      BoxCorners(*box, CellTransform(place, state.blocks[index], row, column), extend);
  return true;
}

// The box of what a block draws in its own coordinates, found once; null
// when none can be told (a cycle, or blocks nested too deep).
const DxfBounds* BlockBox(DxfReaderState& state, int32_t index, int depth) {
  DxfBlock& block = state.blocks[index];
  if (block.boxState == kBoxKnown) return &block.box;
  if (block.boxState != kBoxUnknown || depth > kMaxDxfInsertDepth) return nullptr;
  block.boxState = kBoxBeingFound;
  const DxfBounds outer = state.bounds;
  const DxfPass pass = state.pass;
  const bool boxing = state.boxing;
  state.bounds = {};
  state.pass = DxfPass::kMeasure;
  state.boxing = true;
  bool told = true;
  for (uint32_t at = block.first; at < block.end && told;) {
    const auto* record = reinterpret_cast<const DxfEntityRecord*>(ArenaAt(state.arena, at));
    if (IsReference(record->kind))
      told = BoxReference(state, record, depth);
    else
      PlaceEntity(state, record, kIdentity, 1, false);
    // A record that does not fit its block ends the walk (nothing else is
    // kept between a block's records, but a damaged file may try).
    if (record->bytes < sizeof(DxfEntityRecord) || record->bytes > block.end - at) break;
    at += record->bytes;
  }
  block.box = state.bounds;
  block.boxState = told ? kBoxKnown : kBoxNone;
  state.bounds = outer;
  state.pass = pass;
  state.boxing = boxing;
  return told ? &block.box : nullptr;
}

// Whether a cell can be passed over, its entities counted as placed: while
// measuring, when its block's box lies within the bounds found; while
// drawing, when it lies wholly outside the window (with room for a
// sketched stroke's wandering).
bool CellPassesOver(const DxfReaderState& state, const DxfBounds* box, const DxfTransform& t) {
  if (!box || !box->any) return false;
  bool inside = true;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  BoxCorners(*box, t, [&](double x, double y) {
    const DxfBounds& b = state.bounds;
    inside = inside && b.any && x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
    const double wx = MapX(state, x), wy = MapY(state, y);
    minX = std::fmin(minX, wx), maxX = std::fmax(maxX, wx);
    minY = std::fmin(minY, wy), maxY = std::fmax(maxY, wy);
  });
  if (state.pass == DxfPass::kMeasure) return inside;
  // Drawing at once, the bounds are still being found: every cell counts.
  if (state.firstScan) return false;
  constexpr double kMargin = 16;
  return maxX < -kMargin || minX > state.screenX1 + kMargin || maxY < -kMargin ||
         minY > state.screenY1 + kMargin;
}

void PlaceInsert(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                 int depth, bool hidden) {
  const char* name = GroupText(record, 2);
  const int32_t index = name ? FindBlock(state, name) : -1;
  NoteMissingBlock(state, index);
  if (index < 0 || CannotPlace(state, index, depth)) return;
  const double perCell = BlockEntities(state, index);
  if (perCell == 0) return;
  const ReferencePlace place = PlaceOf(record, t);
  const DxfBounds* box = state.boxing ? nullptr : BlockBox(state, index, depth);
  for (double row = 0; row < place.rows && !state.stopped; ++row) {
    for (double column = 0; column < place.columns && !state.stopped; ++column) {
      if (state.placed >= state.placedLimit) {
        state.leftOut += perCell * ((place.rows - row) * place.columns - column);
        return;
      }
      const DxfTransform cell = CellTransform(place, state.blocks[index], row, column);
      if (state.placed + perCell <= state.placedLimit && CellPassesOver(state, box, cell)) {
        CountPassedOver(state, static_cast<int64_t>(perCell));
        continue;
      }
      PlaceBlock(state, index, cell, depth, hidden);
    }
  }
}

// A dimension's picture is a block of lines, arrows and texts in the
// drawing's own coordinates, moved to the dimension's insertion point when
// it has one.
void PlaceDimension(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                    int depth, bool hidden) {
  const char* name = GroupText(record, 2);
  const int32_t index = name ? FindBlock(state, name) : -1;
  NoteMissingBlock(state, index);
  if (index < 0 || CannotPlace(state, index, depth)) return;
  const DxfTransform moved = {1, 0, 0, 1, GroupValue(record, 12, 0), GroupValue(record, 22, 0)};
  PlaceBlock(state, index, Compose(t, moved), depth, hidden);
}

// Counts one placed entity; false past the limit, where it is counted as
// left out.
bool CountPlaced(DxfReaderState& state) {
  if (state.boxing) return true;  // finding a block's box places nothing
  if (state.placed >= state.placedLimit) {
    state.leftOut += 1;
    return false;
  }
  ++state.placed;
  if (state.placed % kKeyCheckEvery == 0 && KeyWaiting(KeyPoll::kAtWork)) state.stopped = true;
  return true;
}

}  // namespace

void PlaceEntity(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                 int depth, bool insertHidden) {
  // An entity of a block on layer 0 shows as its reference does; any other
  // as its own layer.
  bool hidden = insertHidden;
  if (!(record->onLayerZero && depth > 0)) {
    const char* layer = GroupText(record, 8);
    hidden = layer && LayerIsHidden(state, layer);
  }
  if (hidden) return;
  if (record->kind == DxfKind::kInsert) {
    PlaceInsert(state, record, t, depth, hidden);
    return;
  }
  if (record->kind == DxfKind::kDimension) {
    PlaceDimension(state, record, t, depth, hidden);
    return;
  }
  if (!CountPlaced(state)) return;
  switch (record->kind) {
    case DxfKind::kLine:
      PlaceLine(state, record, t);
      break;
    case DxfKind::kCircle:
      PlaceCircle(state, record, t);
      break;
    case DxfKind::kArc:
      PlaceArc(state, record, t);
      break;
    case DxfKind::kPoint:
      PlacePoint(state, record, t);
      break;
    case DxfKind::kText:
    case DxfKind::kAttribute:
      PlaceText(state, record, t);
      break;
    case DxfKind::kMText:
      PlaceMText(state, record, t);
      break;
    case DxfKind::kPolyline:
      PlacePolyline(state, record, t);
      break;
    case DxfKind::kLightPolyline:
      PlaceLightPolyline(state, record, t);
      break;
    case DxfKind::kSolid:
      PlaceSolid(state, record, t);
      break;
    case DxfKind::kFace:
      PlaceFace(state, record, t);
      break;
    case DxfKind::kEllipse:
      PlaceEllipse(state, record, t);
      break;
    case DxfKind::kSpline:
      PlaceSpline(state, record, t);
      break;
    case DxfKind::kHatch:
      PlaceHatch(state, record, t);
      break;
    case DxfKind::kLeader:
      PlaceLeader(state, record, t);
      break;
    default:
      break;
  }
}
