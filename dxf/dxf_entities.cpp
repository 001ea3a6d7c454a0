// The entities of straight pieces and curves: which groups each kind keeps,
// and how it draws them through its transform. Texts and hatches have files
// of their own.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "dxf/dxf_internal.h"

namespace {

constexpr int32_t kLargestCode = 1071;

// The number groups each kind draws from.
struct KeptCodes {
  bool keep[static_cast<int>(DxfKind::kCount)][kLargestCode + 1];
};

KeptCodes MakeKeptCodes() {
  KeptCodes codes{};
  auto set = [&](DxfKind kind, std::initializer_list<int> list) {
    for (int code : list) codes.keep[static_cast<int>(kind)][code] = true;
    // Paper space, for every kind that is drawn.
    if (kind < DxfKind::kLayer) codes.keep[static_cast<int>(kind)][67] = true;
  };
  const auto normal = {210, 220, 230};
  set(DxfKind::kLine, {10, 20, 11, 21});
  set(DxfKind::kCircle, {10, 20, 30, 40});
  set(DxfKind::kCircle, normal);
  set(DxfKind::kArc, {10, 20, 30, 40, 50, 51});
  set(DxfKind::kArc, normal);
  set(DxfKind::kPoint, {10, 20});
  set(DxfKind::kText, {10, 20, 30, 11, 21, 31, 40, 50, 72, 73});
  set(DxfKind::kText, normal);
  set(DxfKind::kAttribute, {10, 20, 30, 11, 21, 31, 40, 50, 70, 72, 74});
  set(DxfKind::kAttribute, normal);
  set(DxfKind::kMText, {10, 20, 11, 21, 40, 44, 50, 71});
  set(DxfKind::kPolyline, {10, 20, 30, 70, 71, 72});
  set(DxfKind::kPolyline, normal);
  set(DxfKind::kVertex, {10, 20, 42, 70, 71, 72, 73, 74});
  set(DxfKind::kLightPolyline, {10, 20, 38, 42, 70});
  set(DxfKind::kLightPolyline, normal);
  set(DxfKind::kSolid, {10, 20, 30, 11, 21, 12, 22, 13, 23});
  set(DxfKind::kSolid, normal);
  set(DxfKind::kFace, {10, 20, 11, 21, 12, 22, 13, 23, 70});
  set(DxfKind::kEllipse, {10, 20, 11, 21, 31, 40, 41, 42});
  set(DxfKind::kEllipse, normal);
  set(DxfKind::kSpline, {10, 20, 11, 21, 12, 22, 13, 23, 40, 41, 71});
  set(DxfKind::kHatch, {10, 20, 30, 11, 21, 12, 22, 13, 23, 40, 41, 42, 43, 44, 45, 46, 49,
                        50, 51, 53, 70, 72, 73, 75, 78, 79, 91, 92, 93, 94, 95, 96, 97, 98});
  set(DxfKind::kHatch, normal);
  set(DxfKind::kInsert, {10, 20, 30, 41, 42, 44, 45, 50, 70, 71});
  set(DxfKind::kInsert, normal);
  set(DxfKind::kDimension, {12, 22});
  set(DxfKind::kLeader, {10, 20});
  set(DxfKind::kLayer, {62, 70});
  set(DxfKind::kBlockStart, {10, 20});
  return codes;
}

// An entity's own axes from its normal, at the elevation given by `zCode`.
DxfTransform EntityAxes(const DxfTransform& t, const DxfEntityRecord* record, int32_t zCode) {
  if (!HasGroup(record, 210) && !HasGroup(record, 220) && !HasGroup(record, 230)) return t;
  return Compose(t, NormalAxes(GroupValue(record, 210, 0), GroupValue(record, 220, 0),
                               GroupValue(record, 230, 1), GroupValue(record, zCode, 0)));
}

bool HasAll(const DxfEntityRecord* record, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes)
    if (!HasGroup(record, code)) return false;
  return true;
}

}  // namespace

bool KeepsNumber(DxfKind kind, int32_t code) {
  static const KeptCodes codes = MakeKeptCodes();
  return code <= kLargestCode && codes.keep[static_cast<int>(kind)][code];
}

void PlaceLine(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20, 11, 21})) return;
  OutputSegment(state, t, GroupValue(record, 10, 0), GroupValue(record, 20, 0),
                GroupValue(record, 11, 0), GroupValue(record, 21, 0), DxfStroke::kLineStroke);
}

void PlaceCircle(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20, 40})) return;
  OutputCircle(state, EntityAxes(t, record, 30), GroupValue(record, 10, 0),
               GroupValue(record, 20, 0), GroupValue(record, 40, 0));
}

void PlaceArc(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20, 40, 50, 51})) return;
  OutputArc(state, EntityAxes(t, record, 30), GroupValue(record, 10, 0), GroupValue(record, 20, 0),
            GroupValue(record, 40, 0), GroupValue(record, 50, 0), GroupValue(record, 51, 0));
}

void PlacePoint(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20})) return;
  OutputPoint(state, t, GroupValue(record, 10, 0), GroupValue(record, 20, 0));
}

void PlaceSolid(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20, 11, 21, 12, 22})) return;
  // The third and fourth corners of a DXF solid are the other way round
  // from an outline; without a fourth it is the triangle of the first three.
  double xy[8] = {GroupValue(record, 10, 0), GroupValue(record, 20, 0), GroupValue(record, 11, 0),
                  GroupValue(record, 21, 0), GroupValue(record, 13, 0), GroupValue(record, 23, 0),
                  GroupValue(record, 12, 0), GroupValue(record, 22, 0)};
  int count = 4;
  if (!HasGroup(record, 13)) {
    xy[4] = xy[6];
    xy[5] = xy[7];
    count = 3;
  }
  OutputFill(state, EntityAxes(t, record, 30), xy, count);
}

void PlaceFace(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  // Writers put the corners in either order and the flags before or after
  // them: the last group of a code counts.
  static const int32_t kCornerX[4] = {10, 11, 12, 13};
  double c[4][2];
  int given = 0;  // bit 2i for corner i's x, 2i + 1 for its y
  for (int corner = 0; corner < 4; ++corner) {
    for (int axis = 0; axis < 2; ++axis) {
      const int32_t code = kCornerX[corner] + 10 * axis;
      if (HasGroup(record, code)) given |= 1 << (2 * corner + axis);
      c[corner][axis] = GroupValue(record, code, 0);
    }
  }
  // A flag value that is no 16-bit integer hides no edge.
  const double flags = GroupValue(record, 70, 0);
  const int hidden = flags >= INT16_MIN && flags <= UINT16_MAX ? static_cast<int>(flags) & 15 : 0;
  // Without its first three corners there is no face; without a whole
  // fourth corner it is a triangle, as a solid is.
  if ((given & 0x3F) != 0x3F) return;
  if ((given & 0xC0) != 0xC0) {
    c[3][0] = c[2][0];
    c[3][1] = c[2][1];
  }
  // Edge i runs from corner i to the next; a triangle has no third edge and
  // closes from its third corner.
  const bool triangle = c[3][0] == c[2][0] && c[3][1] == c[2][1];
  for (int edge = 0; edge < 4; ++edge) {
    if ((hidden & (1 << edge)) != 0 || (triangle && edge == 2)) continue;
    const double* from = c[edge];
    const double* to = c[(edge + 1) % 4];
    OutputSegment(state, t, from[0], from[1], to[0], to[1], DxfStroke::kLineStroke);
  }
}

// --- Polylines --------------------------------------------------------------------------

namespace {

// One vertex after another, each piece straight or, with the bulge of the
// vertex it leaves, an arc.
struct VertexChain {
  DxfPen pen;
  bool any;
  double firstX, firstY;
  double x, y, bulge;  // the last vertex
};

void ChainTo(VertexChain& chain, double x, double y, double bulge) {
  if (!chain.any) {
    chain.any = true;
    chain.firstX = x;
    chain.firstY = y;
  } else if (chain.bulge == 0 || !std::isfinite(chain.bulge)) {
    OutputSegment(*chain.pen.state, *chain.pen.t, chain.x, chain.y, x, y, chain.pen.stroke);
  } else {
    chain.pen.started = true;
    chain.pen.x = chain.x;
    chain.pen.y = chain.y;
    FlattenBulge(chain.pen, chain.x, chain.y, x, y, chain.bulge);
  }
  chain.x = x;
  chain.y = y;
  chain.bulge = bulge;
}

void CloseChain(VertexChain& chain) {
  if (chain.any) ChainTo(chain, chain.firstX, chain.firstY, 0);
}

}  // namespace

void PlaceLightPolyline(DxfReaderState& state, const DxfEntityRecord* record,
                        const DxfTransform& t) {
  const DxfTransform axes = EntityAxes(t, record, 38);
  const double size = 0;  // bulges are measured to the tolerance of their own radius
  VertexChain chain{StartPen(state, axes, DxfStroke::kExact, size), false, 0, 0, 0, 0, 0};
  // A vertex is complete when the next one starts: its bulge comes after
  // its point.
  bool reading = false;
  double x = 0, y = 0, bulge = 0;
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == 10) {
      if (reading) ChainTo(chain, x, y, bulge);
      reading = true;
      x = group.value;
      y = 0;
      bulge = 0;
    } else if (group.code == 20 && reading) {
      y = group.value;
    } else if (group.code == 42 && reading) {
      bulge = group.value;
    }
  }
  if (reading) ChainTo(chain, x, y, bulge);
  if (DxfInt(GroupValue(record, 70, 0)) & 1) CloseChain(chain);
}

namespace {

// The positions of a polyline's vertices (x, y pairs), gathered in the
// arena; faces of a polyface mesh are not positions.
int GatherVertices(DxfReaderState& state, const DxfEntityRecord* record, double** positions) {
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  int count = 0;
  while (NextGroup(cursor, group, &text))
    if (group.code == kVertexMark) ++count;
  *positions = static_cast<double*>(ArenaTake(state.arena, sizeof(double) * 2 * (count + 1)));
  if (!*positions) return 0;
  cursor = GroupsOf(record);
  int index = -1;
  bool face = false;
  double* at = *positions;
  auto finish = [&] {
    if (index >= 0 && !face) ++count;
  };
  count = 0;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) {
      finish();
      index = count;
      face = false;
      at[2 * count] = at[2 * count + 1] = 0;
    } else if (index >= 0) {
      if (group.code == 10) at[2 * index] = group.value;
      if (group.code == 20) at[2 * index + 1] = group.value;
      if (group.code == 70 && (DxfInt(group.value) & 192) == 128) face = true;
    }
  }
  finish();
  return count;
}

// A face of a polyface mesh: its edges from each corner to the next, an
// edge left out when the index it starts from is negative.
void PlaceMeshFace(DxfReaderState& state, const DxfTransform& t, const double* positions, int count,
                   const double* indices, int corners) {
  for (int i = 0; i < corners; ++i) {
    const double from = indices[i], to = indices[(i + 1) % corners];
    if (from < 0 || from == 0 || to == 0) continue;
    const double a = std::fabs(from), b = std::fabs(to);
    if (!(a >= 1 && a <= count) || !(b >= 1 && b <= count) || (corners == 2 && i == 1)) continue;
    const double* p = positions + 2 * (static_cast<int>(a) - 1);
    const double* q = positions + 2 * (static_cast<int>(b) - 1);
    OutputSegment(state, t, p[0], p[1], q[0], q[1], DxfStroke::kLineStroke);
  }
}

void PlacePolyfaceMesh(DxfReaderState& state, const DxfEntityRecord* record,
                       const DxfTransform& t) {
  const size_t mark = state.arena.used;
  double* positions;
  const int count = GatherVertices(state, record, &positions);
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  double indices[4] = {0, 0, 0, 0};
  int corners = 0;
  bool face = false;
  auto finish = [&] {
    if (face && corners >= 2) PlaceMeshFace(state, t, positions, count, indices, corners);
  };
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) {
      finish();
      face = false;
      corners = 0;
    } else if (group.code == 70) {
      face = (DxfInt(group.value) & 192) == 128;
    } else if (group.code >= 71 && group.code <= 74 && group.value != 0) {
      const int corner = group.code - 71;
      indices[corner] = group.value;
      if (corner + 1 > corners) corners = corner + 1;
    }
  }
  finish();
  state.arena.used = mark;
}

// An M by N grid of vertices, joined along its rows and columns; flag 1
// closes the M direction, flag 32 the N direction.
void PlacePolygonMesh(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t,
                      int flags) {
  const size_t mark = state.arena.used;
  double* p;
  const int count = GatherVertices(state, record, &p);
  const double m = GroupValue(record, 71, 0), n = GroupValue(record, 72, 0);
  if (m >= 1 && n >= 1 && m * n <= count) {
    const int rows = DxfInt(m), columns = DxfInt(n);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) {
        const double* a = p + 2 * (i * columns + j);
        if (j + 1 < columns || (flags & 32)) {
          const double* b = p + 2 * (i * columns + (j + 1) % columns);
          OutputSegment(state, t, a[0], a[1], b[0], b[1], DxfStroke::kLineStroke);
        }
        if (i + 1 < rows || (flags & 1)) {
          const double* b = p + 2 * (((i + 1) % rows) * columns + j);
          OutputSegment(state, t, a[0], a[1], b[0], b[1], DxfStroke::kLineStroke);
        }
      }
    }
  }
  state.arena.used = mark;
}

}  // namespace

void PlacePolyline(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  const int flags = DxfInt(GroupValue(record, 70, 0));
  if (flags & 64) {
    PlacePolyfaceMesh(state, record, t);
    return;
  }
  if (flags & 16) {
    PlacePolygonMesh(state, record, t, flags);
    return;
  }
  // A 3D polyline (flag 8) gives world coordinates; a 2D one lies in its own
  // axes at its elevation.
  const DxfTransform axes = (flags & 8) ? t : EntityAxes(t, record, 30);
  VertexChain chain{StartPen(state, axes, DxfStroke::kLineStroke, 0), false, 0, 0, 0, 0, 0};
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  bool reading = false, frame = false;
  double x = 0, y = 0, bulge = 0;
  auto finish = [&] {
    // The control points of a spline-fit polyline are its frame, not its
    // curve.
    if (reading && !frame) ChainTo(chain, x, y, bulge);
  };
  while (NextGroup(cursor, group, &text)) {
    if (group.code == kVertexMark) {
      finish();
      reading = true;
      frame = false;
      x = y = bulge = 0;
    } else if (reading) {
      if (group.code == 10) x = group.value;
      if (group.code == 20) y = group.value;
      if (group.code == 42) bulge = group.value;
      if (group.code == 70) frame = (DxfInt(group.value) & 16) != 0;
    }
  }
  finish();
  if (flags & 1) CloseChain(chain);
}

void PlaceLeader(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  VertexChain chain{StartPen(state, t, DxfStroke::kLineStroke, 0), false, 0, 0, 0, 0, 0};
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  bool reading = false;
  double x = 0, y = 0;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == 10) {
      if (reading) ChainTo(chain, x, y, 0);
      reading = true;
      x = group.value;
      y = 0;
    } else if (group.code == 20) {
      y = group.value;
    }
  }
  if (reading) ChainTo(chain, x, y, 0);
}

// --- Curves -----------------------------------------------------------------------------

void PlaceEllipse(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasAll(record, {10, 20, 11, 21})) return;
  const double majorX = GroupValue(record, 11, 0), majorY = GroupValue(record, 21, 0);
  const double majorZ = GroupValue(record, 31, 0);
  const double ratio = GroupValue(record, 40, 1);
  double nx = GroupValue(record, 210, 0), ny = GroupValue(record, 220, 0);
  double nz = GroupValue(record, 230, 1);
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0) || !std::isfinite(length)) {
    nx = ny = 0;
    nz = 1;
  } else {
    nx /= length, ny /= length, nz /= length;
  }
  // The minor axis: the normal crossed with the major axis, at the ratio.
  const double minorX = ratio * (ny * majorZ - nz * majorY);
  const double minorY = ratio * (nz * majorX - nx * majorZ);
  DxfPen pen = StartPen(state, t, DxfStroke::kLineStroke, std::hypot(majorX, majorY));
  FlattenEllipse(pen, GroupValue(record, 10, 0), GroupValue(record, 20, 0), majorX, majorY, minorX,
                 minorY, GroupValue(record, 41, 0), GroupValue(record, 42, 2 * kPi));
}

void PlaceSpline(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  DxfSpline spline{71, 41, 3, nullptr, nullptr,          nullptr,
                   0,  0,  0, 0,       {{0, 0}, {0, 0}}, {false, false}};
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  while (NextGroup(cursor, group, &text)) CountSplineGroup(spline, group.code);
  const size_t mark = state.arena.used;
  if (!StartSpline(spline, state.arena)) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  cursor = GroupsOf(record);
  while (NextGroup(cursor, group, &text)) TakeSplineGroup(spline, group.code, group.value);
  // Measured to a ten-thousandth of the extent of its points.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < spline.pointCount; ++i) {
    const double* p = spline.points + 3 * i;
    minX = std::fmin(minX, p[0]), maxX = std::fmax(maxX, p[0]);
    minY = std::fmin(minY, p[1]), maxY = std::fmax(maxY, p[1]);
  }
  for (int i = 0; i < spline.fitCount; ++i) {
    const double* p = spline.fit + 2 * i;
    minX = std::fmin(minX, p[0]), maxX = std::fmax(maxX, p[0]);
    minY = std::fmin(minY, p[1]), maxY = std::fmax(maxY, p[1]);
  }
  DxfPen pen = StartPen(state, t, DxfStroke::kLineStroke, std::hypot(maxX - minX, maxY - minY));
  FlattenSplineData(pen, state.arena, spline);
  state.arena.used = mark;
}
