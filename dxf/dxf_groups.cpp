// An entity's groups read as pairs of a code line and a value line, and kept
// in the arena until the entity is drawn, or for as long as the drawing when
// it belongs to a block.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "dxf/dxf_internal.h"

// --- Arena ------------------------------------------------------------------------------

void ResetDxfArena(DxfArena& arena) {
  if (!arena.base) {
    // Reserved, not committed: pages are touched as records are kept.
    void* memory = mmap(nullptr, kDxfArenaBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) std::abort();
    arena.base = static_cast<uint8_t*>(memory);
  }
  // Offset 0 stands for "none": the first 8 bytes are never handed out.
  arena.used = 8;
  arena.full = false;
}

void* ArenaTake(DxfArena& arena, size_t bytes) {
  bytes = (bytes + 7) & ~size_t{7};
  if (arena.full || bytes > kDxfArenaBytes - arena.used) {
    arena.full = true;
    return nullptr;
  }
  void* taken = arena.base + arena.used;
  arena.used += bytes;
  return taken;
}

// --- Reading groups ---------------------------------------------------------------------

namespace {

// Codes whose values are texts the reader keeps: the text, a name, more
// text, the layer.
bool KeepsText(int32_t code) {
  return code == 1 || code == 2 || code == 3 || code == 8;
}

// Reads group pairs into the record up to the code 0 that ends the entity.
// False when the text ends first or the arena is full.
bool ReadGroupsInto(DxfReaderState& state, DxfKind codesOf) {
  DxfArena& arena = state.arena;
  for (;;) {
    if (AtDxfTextEnd(state)) {
      state.ranOut = true;
      return false;
    }
    ReadTextLine(state, state.searchLine);
    const int32_t code = GroupCodeOf(state.searchLine);
    if (code == 0) {
      // Some writers pad this last code differently from the rest.
      state.lastLineStartsEntity = true;
      return !arena.full;
    }
    if (code == kNotAGroupCode) {
      // The entity has lost its pairs: it ends here, and the scan loop
      // looks at this line as it looks at every other.
      state.keywordLine = state.searchLine;
      state.keywordWaiting = true;
      state.waitingAfterEntityStart = false;
      return !arena.full;
    }
    if (code > 0 && KeepsNumber(codesOf, code)) {
      const double value = ReadNumber(state);
      auto* group = static_cast<DxfGroup*>(ArenaTake(arena, sizeof(DxfGroup)));
      if (group) *group = {code, -1, value};
      continue;
    }
    if (!KeepsText(code)) {
      SkipTextLine(state);
      continue;
    }
    ReadTextLine(state, state.textLine);
    const DxfLine& line = state.textLine;
    const int32_t length = line.length < kMaxDxfLineText ? line.length : kMaxDxfLineText;
    auto* group = static_cast<DxfGroup*>(ArenaTake(arena, sizeof(DxfGroup) + length + 1));
    if (!group) continue;
    *group = {code, length, 0};
    std::memcpy(group + 1, line.text, static_cast<size_t>(length) + 1);
  }
}

}  // namespace

DxfEntityRecord* ReadEntityGroups(DxfReaderState& state, DxfKind kind) {
  const size_t mark = state.arena.used;
  auto* record = static_cast<DxfEntityRecord*>(ArenaTake(state.arena, sizeof(DxfEntityRecord)));
  if (!record) {
    // No room even for the record: its groups are read and dropped.
    ReadGroupsInto(state, kind);
    return nullptr;
  }
  record->kind = kind;
  record->onLayerZero = false;
  if (!ReadGroupsInto(state, kind)) {
    state.arena.used = mark;
    return nullptr;
  }
  record->bytes = static_cast<uint32_t>(state.arena.used - mark);
  const char* layer = GroupText(record, 8);
  record->onLayerZero = !layer || std::strcmp(layer, "0") == 0;
  return record;
}

bool ReadMoreGroups(DxfReaderState& state, DxfEntityRecord* record, DxfKind codesOf) {
  const size_t start = state.arena.used - record->bytes;
  auto* mark = static_cast<DxfGroup*>(ArenaTake(state.arena, sizeof(DxfGroup)));
  if (mark) *mark = {kVertexMark, -1, 0};
  if (!ReadGroupsInto(state, codesOf)) return false;
  record->bytes = static_cast<uint32_t>(state.arena.used - start);
  return true;
}

// --- Walking groups -----------------------------------------------------------------------

DxfGroupCursor GroupsOf(const DxfEntityRecord* record) {
  const auto* start = reinterpret_cast<const uint8_t*>(record);
  return {start + sizeof(DxfEntityRecord), start + record->bytes};
}

bool NextGroup(DxfGroupCursor& cursor, DxfGroup& group, const char** text) {
  if (cursor.at >= cursor.end) return false;
  std::memcpy(&group, cursor.at, sizeof group);
  cursor.at += sizeof group;
  *text = nullptr;
  if (group.textLength >= 0) {
    *text = reinterpret_cast<const char*>(cursor.at);
    cursor.at += (static_cast<size_t>(group.textLength) + 1 + 7) & ~size_t{7};
  }
  return true;
}

double GroupValue(const DxfEntityRecord* record, int32_t code, double fallback) {
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) break;
    if (group.code == code && !text) fallback = group.value;
  }
  return fallback;
}

const char* GroupText(const DxfEntityRecord* record, int32_t code) {
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  const char* found = nullptr;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) break;
    if (group.code == code && text) found = text;
  }
  return found;
}

bool HasGroup(const DxfEntityRecord* record, int32_t code) {
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) break;
    if (group.code == code) return true;
  }
  return false;
}

bool EntityIsHidden(const DxfReaderState& state, const DxfEntityRecord* record) {
  if (GroupValue(record, 67, 0) == 1) return true;  // paper space
  const char* layer = GroupText(record, 8);
  return layer && LayerIsHidden(state, layer);
}
