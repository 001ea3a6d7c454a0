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

constexpr double kDegree = 3.14159265358979323846 / 180;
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
  const bool hidden =
      GroupValue(record, 62, 7) < 0 || (static_cast<int>(GroupValue(record, 70, 0)) & 1);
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
                         -1};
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

void PlaceInsert(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                 int depth, bool hidden) {
  const char* name = GroupText(record, 2);
  const int32_t index = name ? FindBlock(state, name) : -1;
  NoteMissingBlock(state, index);
  if (index < 0 || CannotPlace(state, index, depth)) return;
  const double perCell = BlockEntities(state, index);
  if (perCell == 0) return;
  const DxfBlock& block = state.blocks[index];
  const double x = GroupValue(record, 10, 0), y = GroupValue(record, 20, 0);
  const double scaleX = GroupValue(record, 41, 1), scaleY = GroupValue(record, 42, 1);
  const double turn = GroupValue(record, 50, 0) * kDegree;
  const double columns = CellCount(GroupValue(record, 70, 1));
  const double rows = CellCount(GroupValue(record, 71, 1));
  const double columnSpacing = GroupValue(record, 44, 0), rowSpacing = GroupValue(record, 45, 0);
  // The reference lies in its own axes (its normal), the block in the
  // reference's turned and scaled axes, its base point at the insertion
  // point; the cells of an array follow the turned axes.
  const DxfTransform axes =
      Compose(t, NormalAxes(GroupValue(record, 210, 0), GroupValue(record, 220, 0),
                            GroupValue(record, 230, 1), GroupValue(record, 30, 0)));
  const double c = std::cos(turn), s = std::sin(turn);
  for (double row = 0; row < rows && !state.stopped; ++row) {
    for (double column = 0; column < columns && !state.stopped; ++column) {
      if (state.placed >= state.placedLimit) {
        state.leftOut += perCell * ((rows - row) * columns - column);
        return;
      }
      const double dx = column * columnSpacing, dy = row * rowSpacing;
      const double px = x + c * dx - s * dy, py = y + s * dx + c * dy;
      const DxfTransform cell = {c * scaleX,
                                 -s * scaleY,
                                 s * scaleX,
                                 c * scaleY,
                                 px - (c * scaleX * block.baseX - s * scaleY * block.baseY),
                                 py - (s * scaleX * block.baseX + c * scaleY * block.baseY)};
      PlaceBlock(state, index, Compose(axes, cell), depth, hidden);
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
