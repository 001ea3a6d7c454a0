// make-md2: writes the MD2 models the project makes for itself.
//
//   make-md2 MODEL FILE
//
// MODEL names one of the descriptions at the end of this file. A description is a
// procedure that builds the model's mesh at one moment of its animation cycle; the
// writer calls it once per frame, checks that every frame has the same triangles, and
// packs each frame's vertices into bytes with a scale and translate fitted to that
// frame. Skins, texture coordinates and drawing commands are written with count 0, and
// every normal index is 0: nothing in the project uses them.
//
// The output is byte-identical wherever it is built, so a fresh model can be compared
// with the checked-in sample. For that the geometry uses its own sine series (the C
// library's last bits differ between systems) and the build forbids fused multiply-add.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "md2/md2_writer.h"

namespace {

constexpr double kPi = std::numbers::pi;

// ---- Arithmetic that gives the same bits everywhere ----

// sin by its Taylor series after reduction to [-pi, pi], where 14 terms leave an error
// below 1e-15. Only +, -, *, / and rounding to an integer, each correctly rounded
// under IEEE 754.
double Sine(double x) {
  const double r = x - std::nearbyint(x / (2 * kPi)) * (2 * kPi);
  double term = r;
  double sum = r;
  for (int n = 1; n <= 14; ++n) {
    term *= -r * r / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double Cosine(double x) {
  return Sine(x + kPi / 2);
}

double Radians(double degrees) {
  return degrees * kPi / 180;
}

struct Vec3 {
  double x;
  double y;
  double z;
};

Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}

Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt is correctly rounded, so it is as exact as the other operations.
Vec3 Unit(Vec3 a) {
  return a * (1 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z));
}

constexpr Vec3 kAcross = {1, 0, 0};
constexpr Vec3 kDepth = {0, 1, 0};
constexpr Vec3 kUp = {0, 0, 1};

// ---- Meshes and the shapes they are built from ----

struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<std::array<int, 3>> triangles;
};

int AddVertex(Mesh& mesh, Vec3 point) {
  mesh.vertices.push_back(point);
  return static_cast<int>(mesh.vertices.size()) - 1;
}

void AddTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c) {
  const int first = AddVertex(mesh, a);
  AddVertex(mesh, b);
  AddVertex(mesh, c);
  mesh.triangles.push_back({first, first + 1, first + 2});
}

using Ring = std::vector<Vec3>;

// An ellipse of `sides` points around `centre`, spanned by the unit vectors u and v.
Ring EllipseRing(Vec3 centre, Vec3 u, Vec3 v, double radiusU, double radiusV, int sides) {
  Ring ring;
  for (int k = 0; k < sides; ++k) {
    const double angle = 2 * kPi * k / sides;
    ring.push_back(centre + u * (radiusU * Cosine(angle)) + v * (radiusV * Sine(angle)));
  }
  return ring;
}

// A circle across `direction`; its first point lies along direction x depth, which
// keeps neighbouring rings of a limb from twisting against each other.
Ring CircleAcross(Vec3 centre, Vec3 direction, double radius, int sides) {
  const Vec3 u = Unit(Cross(direction, kDepth));
  return EllipseRing(centre, u, Cross(u, direction), radius, radius, sides);
}

// Joins rings of equal size into a tube; each end is left open or closed by a fan to a
// tip.
void AddTube(Mesh& mesh, const std::vector<Ring>& rings, std::optional<Vec3> startTip,
             std::optional<Vec3> endTip) {
  const int sides = static_cast<int>(rings[0].size());
  const int base = static_cast<int>(mesh.vertices.size());
  for (const Ring& ring : rings)
    mesh.vertices.insert(mesh.vertices.end(), ring.begin(), ring.end());
  const auto at = [&](int r, int k) { return base + r * sides + k % sides; };
  const int last = static_cast<int>(rings.size()) - 1;
  for (int r = 0; r < last; ++r) {
    for (int k = 0; k < sides; ++k) {
      mesh.triangles.push_back({at(r, k), at(r + 1, k), at(r + 1, k + 1)});
      mesh.triangles.push_back({at(r, k), at(r + 1, k + 1), at(r, k + 1)});
    }
  }
  if (startTip) {
    const int tip = AddVertex(mesh, *startTip);
    for (int k = 0; k < sides; ++k) mesh.triangles.push_back({tip, at(0, k + 1), at(0, k)});
  }
  if (endTip) {
    const int tip = AddVertex(mesh, *endTip);
    for (int k = 0; k < sides; ++k) mesh.triangles.push_back({tip, at(last, k), at(last, k + 1)});
  }
}

// The `bands` - 1 rings of latitude of an upright ellipsoid, between its poles.
std::vector<Ring> EllipsoidRings(Vec3 centre, Vec3 radii, int sides, int bands) {
  std::vector<Ring> rings;
  for (int i = 1; i < bands; ++i) {
    const double latitude = -kPi / 2 + kPi * i / bands;
    rings.push_back(EllipseRing(centre + kUp * (radii.z * Sine(latitude)), kAcross, kDepth,
                                radii.x * Cosine(latitude), radii.y * Cosine(latitude), sides));
  }
  return rings;
}

// An upright ellipsoid: its rings closed by the two poles.
void AddEllipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int sides, int bands) {
  AddTube(mesh, EllipsoidRings(centre, radii, sides, bands), centre - kUp * radii.z,
          centre + kUp * radii.z);
}

// The rings of a limb through its joints, a circle of the joint's radius at each, and
// the point before its first joint where it is rounded off.
std::vector<Ring> LimbRings(const std::vector<Vec3>& joints, const std::vector<double>& radii,
                            Vec3 tip, int sides, Vec3* start) {
  std::vector<Ring> rings;
  for (size_t i = 0; i < joints.size(); ++i) {
    const Vec3 before = joints[i == 0 ? 0 : i - 1];
    const Vec3 after = i + 1 < joints.size() ? joints[i + 1] : tip;
    rings.push_back(CircleAcross(joints[i], Unit(after - before), radii[i], sides));
  }
  *start = joints[0] - Unit(joints[1] - joints[0]) * radii[0];
  return rings;
}

// A limb through its joints, with a radius at each, rounded at the start and ending in
// a point.
void AddLimb(Mesh& mesh, const std::vector<Vec3>& joints, const std::vector<double>& radii,
             Vec3 tip, int sides) {
  Vec3 start;
  const std::vector<Ring> rings = LimbRings(joints, radii, tip, sides, &start);
  AddTube(mesh, rings, start, tip);
}

using Outline = std::vector<std::array<double, 2>>;

// A flat wing in the plane of `span` and `up`: veins fan out from the root to an inner
// outline, and the membrane runs from there to the edge.
void AddWing(Mesh& mesh, Vec3 root, Vec3 span, Vec3 up, const Outline& outline) {
  const int rootIndex = AddVertex(mesh, root);
  const int inner = static_cast<int>(mesh.vertices.size());
  for (const auto& [u, v] : outline) AddVertex(mesh, root + span * (0.55 * u) + up * (0.55 * v));
  const int outer = static_cast<int>(mesh.vertices.size());
  for (const auto& [u, v] : outline) AddVertex(mesh, root + span * u + up * v);
  for (int i = 0; i + 1 < static_cast<int>(outline.size()); ++i) {
    mesh.triangles.push_back({rootIndex, inner + i, inner + i + 1});
    mesh.triangles.push_back({inner + i, outer + i, outer + i + 1});
    mesh.triangles.push_back({inner + i, outer + i + 1, inner + i + 1});
  }
}

// A flat five-pointed star facing +y, turned by `spin` radians.
void AddStar(Mesh& mesh, Vec3 centre, double radius, double spin) {
  const int middle = AddVertex(mesh, centre);
  for (int k = 0; k < 10; ++k) {
    const double angle = spin + kPi * k / 5;
    const double reach = k % 2 == 0 ? radius : 0.4 * radius;
    AddVertex(mesh, centre + Vec3{reach * Sine(angle), 0, reach * Cosine(angle)});
  }
  for (int k = 0; k < 10; ++k)
    mesh.triangles.push_back({middle, middle + 1 + k, middle + 1 + (k + 1) % 10});
}

// ---- Closed parts, as OpenGL culls them ----

// The OpenGL viewers draw a model with y and z exchanged, a mirror image, and leave out
// the faces they see from behind. A face that looks outward on screen is therefore one
// whose corners turn clockwise, seen from outside, in the model's own axes. The parts
// below are closed surfaces whose triangles all turn the same way, the end caps
// included, and each part is turned to that winding as a whole.

// Six times the volume a closed part encloses: positive when its corners turn
// counter-clockwise seen from outside.
double SignedVolume(const Mesh& mesh, size_t firstTriangle) {
  double volume = 0;
  for (size_t t = firstTriangle; t < mesh.triangles.size(); ++t) {
    const auto& [a, b, c] = mesh.triangles[t];
    const Vec3 p = mesh.vertices[a];
    const Vec3 q = mesh.vertices[b];
    const Vec3 r = mesh.vertices[c];
    const Vec3 n = Cross(q, r);
    volume += p.x * n.x + p.y * n.y + p.z * n.z;
  }
  return volume;
}

void FaceOutwardOnScreen(Mesh& mesh, size_t firstTriangle) {
  if (SignedVolume(mesh, firstTriangle) <= 0) return;
  for (size_t t = firstTriangle; t < mesh.triangles.size(); ++t)
    std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
}

// A tube closed at both ends by fans to a tip. The fans share the rings' edges with the
// sides, each edge once in either direction, so the surface has no gap and one winding.
void AddClosedTube(Mesh& mesh, const std::vector<Ring>& rings, Vec3 startTip, Vec3 endTip) {
  const size_t firstTriangle = mesh.triangles.size();
  const int base = static_cast<int>(mesh.vertices.size());
  const int sides = static_cast<int>(rings[0].size());
  const int last = static_cast<int>(rings.size()) - 1;
  AddTube(mesh, rings, std::nullopt, std::nullopt);
  const auto at = [&](int r, int k) { return base + r * sides + k % sides; };
  const int start = AddVertex(mesh, startTip);
  const int end = AddVertex(mesh, endTip);
  for (int k = 0; k < sides; ++k) {
    mesh.triangles.push_back({start, at(0, k), at(0, k + 1)});
    mesh.triangles.push_back({end, at(last, k + 1), at(last, k)});
  }
  FaceOutwardOnScreen(mesh, firstTriangle);
}

// An ellipsoid whose axes run along x, y and z: `bands` - 1 rings of latitude between the
// poles.
void AddClosedEllipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int sides, int bands) {
  AddClosedTube(mesh, EllipsoidRings(centre, radii, sides, bands), centre - kUp * radii.z,
                centre + kUp * radii.z);
}

// A limb through its joints, a circle of the joint's radius at each, rounded off at the
// start and ending in a blunt tip.
void AddClosedLimb(Mesh& mesh, const std::vector<Vec3>& joints, const std::vector<double>& radii,
                   Vec3 tip, int sides) {
  Vec3 start;
  const std::vector<Ring> rings = LimbRings(joints, radii, tip, sides, &start);
  AddClosedTube(mesh, rings, start, tip);
}

// ---- Writing ----

struct ModelDescription {
  const char* model;      // the name on the command line
  const char* frameName;  // frames are called frameName01, frameName02, ...
  int frameCount;
  // Builds the mesh at `phase` (0 up to 1) of the animation cycle, with the same
  // triangles at every phase.
  void (*buildFrame)(double phase, Mesh& mesh);
};

double Axis(const Vec3& v, int j) {
  return j == 0 ? v.x : j == 1 ? v.y : v.z;
}

// A frame: the scale and translate that spread the frame's vertices over the bytes 0-255
// on each axis, and the vertices rounded to those bytes.
Md2FileFrame PackFrame(const Mesh& mesh, const std::string& name) {
  Md2FileFrame frame = {{}, {}, name, {}};
  for (int j = 0; j < 3; ++j) {
    double low = Axis(mesh.vertices[0], j);
    double high = low;
    for (const Vec3& v : mesh.vertices) {
      low = std::min(low, Axis(v, j));
      high = std::max(high, Axis(v, j));
    }
    frame.scale[j] = high > low ? static_cast<float>((high - low) / 255) : 1.0f;
    frame.translate[j] = static_cast<float>(low);
  }
  for (const Vec3& v : mesh.vertices) {
    std::array<uint8_t, 4> packed = {};  // the normal index stays 0
    for (int j = 0; j < 3; ++j) {
      // Decoding multiplies the float scale back, so the step is measured in it too.
      const double step = std::nearbyint((Axis(v, j) - frame.translate[j]) / frame.scale[j]);
      packed[j] = static_cast<uint8_t>(std::clamp(step, 0.0, 255.0));
    }
    frame.vertices.push_back(packed);
  }
  return frame;
}

// The whole file: header, triangles, frames. Empty when the description breaks the
// format's rules (triangles that change between frames, 16-bit indices).
std::vector<uint8_t> MakeModel(const ModelDescription& description) {
  std::vector<Mesh> frames(static_cast<size_t>(description.frameCount));
  for (int f = 0; f < description.frameCount; ++f)
    description.buildFrame(static_cast<double>(f) / description.frameCount, frames[f]);
  const Mesh& first = frames[0];
  for (const Mesh& frame : frames) {
    if (frame.triangles != first.triangles || frame.vertices.size() != first.vertices.size()) {
      std::fprintf(stderr, "make-md2: %s: frames differ in their triangles\n", description.model);
      return {};
    }
  }
  if (first.vertices.size() > 32767 || first.triangles.size() > 32767) {
    std::fprintf(stderr, "make-md2: %s: too many vertices or triangles\n", description.model);
    return {};
  }

  // No skins: their size is 0 x 0.
  Md2FileModel model = {0, 0, {}, {}};
  for (const auto& [a, b, c] : first.triangles)
    model.triangles.push_back(
        {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c)});
  for (int f = 0; f < description.frameCount; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", description.frameName, f + 1);
    model.frames.push_back(PackFrame(frames[f], name));
  }
  return LayOutModelFile(model);
}

// ---- The models ----

// A shoulder's arm swung out by `raise` degrees from hanging straight down, the forearm
// by `bend` degrees more; side is -1 for the figure's right (the viewer's left).
struct Arm {
  Vec3 shoulder;
  Vec3 elbow;
  Vec3 wrist;
  Vec3 hand;
  Vec3 forearm;  // unit direction of the forearm
};

Arm PoseArm(double side, double raise, double bend, Vec3 lift) {
  const auto direction = [side](double degrees) {
    return Unit({side * Sine(Radians(degrees)), 0.15, -Cosine(Radians(degrees))});
  };
  Arm arm;
  arm.shoulder = Vec3{side * 10, 0, 35} + lift;
  arm.elbow = arm.shoulder + direction(raise) * 13;
  arm.forearm = direction(raise + bend);
  arm.wrist = arm.elbow + arm.forearm * 12;
  arm.hand = arm.wrist + arm.forearm * 4;
  return arm;
}

// A fairy about 130 units tall from toe to wing tip, centred on the origin, facing +y,
// hovering on two pairs of wings. One cycle is one wing beat: the wings sweep back and
// forth (the lower pair a little behind the upper), the body bobs, the legs kick, the
// left arm waves and the right one lifts a star wand.
void BuildFaerie(double phase, Mesh& mesh) {
  const double beat = 2 * kPi * phase;
  const Vec3 lift = kUp * (2 * Sine(beat));

  // Head with a bun at the back and pointed ears.
  AddEllipsoid(mesh, Vec3{0, 0.5, 50} + lift, {7.5, 8, 9.5}, 8, 6);
  AddEllipsoid(mesh, Vec3{0, -7, 55} + lift, {4, 3.5, 4}, 6, 4);
  for (double side : {-1.0, 1.0})
    AddTriangle(mesh, Vec3{side * 7, 1, 54} + lift, Vec3{side * 7, 1, 49} + lift,
                Vec3{side * 12.5, -1, 58} + lift);

  // Neck and bodice.
  AddTube(mesh,
          {EllipseRing(Vec3{0, 0, 38} + lift, kAcross, kDepth, 2.8, 2.8, 6),
           EllipseRing(Vec3{0, 0, 43} + lift, kAcross, kDepth, 2.8, 2.8, 6)},
          std::nullopt, std::nullopt);
  const std::array<std::array<double, 3>, 5> bodice = {
      {{38, 5, 4}, {35, 10, 5.5}, {29, 8.5, 6.5}, {21, 6.5, 5}, {15, 5.5, 4.5}}};
  std::vector<Ring> bodiceRings;
  for (const auto& [z, across, deep] : bodice)
    bodiceRings.push_back(EllipseRing(Vec3{0, 0, z} + lift, kAcross, kDepth, across, deep, 8));
  AddTube(mesh, bodiceRings, Vec3{0, 0, 39} + lift, std::nullopt);

  // Petal skirt: every other point of the hem hangs lower, and the hem flutters.
  std::vector<Ring> skirt = {EllipseRing(Vec3{0, 0, 16} + lift, kAcross, kDepth, 6, 5, 10),
                             EllipseRing(Vec3{0, 0, 6} + lift, kAcross, kDepth, 11, 9, 10)};
  Ring hem;
  for (int k = 0; k < 10; ++k) {
    const double angle = 2 * kPi * k / 10;
    const double flare = 1 + 0.08 * Sine(beat + angle);
    const double drop = k % 2 == 0 ? 0 : 5;
    hem.push_back(Vec3{17 * flare * Cosine(angle), 14 * flare * Sine(angle), -6 - drop} + lift);
  }
  skirt.push_back(hem);
  AddTube(mesh, skirt, std::nullopt, std::nullopt);

  // Legs, toes pointed, kicking in turn.
  for (double side : {-1.0, 1.0}) {
    const double kick = 3 * side * Sine(beat);
    AddLimb(mesh,
            {Vec3{side * 4, 0, 4} + lift, Vec3{side * 4.5, 1 + kick, -26} + lift,
             Vec3{side * 5, 0.5 * kick, -52} + lift},
            {3.8, 2.8, 1.8}, Vec3{side * 5, 2 + 0.5 * kick, -61} + lift, 6);
  }

  // Arms: the left waves, the right holds the wand up.
  const Arm left = PoseArm(1, 50 + 20 * Sine(beat), 35 + 15 * Sine(beat + 1), lift);
  const Arm right = PoseArm(-1, 110 + 8 * Sine(beat), 20, lift);
  for (const Arm& arm : {left, right})
    AddLimb(mesh, {arm.shoulder, arm.elbow, arm.wrist}, {2.6, 2.1, 1.5}, arm.hand, 6);

  // The wand and its star, which wobbles.
  const Vec3 star = right.hand + right.forearm * 13;
  AddTube(
      mesh,
      {CircleAcross(right.hand, right.forearm, 0.5, 3), CircleAcross(star, right.forearm, 0.5, 3)},
      std::nullopt, std::nullopt);
  AddStar(mesh, star + right.forearm * 4, 5, 0.3 * Sine(beat));

  // Two pairs of wings behind the shoulders, swept back by the beat angle.
  const Outline upperWing = {{3, 3},   {8, 16},  {18, 29}, {32, 36}, {46, 36},
                             {54, 28}, {50, 16}, {36, 7},  {16, 1}};
  const Outline lowerWing = {{3, -2},   {12, -6},  {24, -14}, {33, -25}, {34, -36},
                             {26, -40}, {16, -32}, {8, -20},  {2, -9}};
  const double upperSweep = Radians(45 + 28 * Cosine(beat));
  const double lowerSweep = Radians(45 + 24 * Cosine(beat - 0.6));
  for (double side : {-1.0, 1.0}) {
    AddWing(mesh, Vec3{side * 2.5, -5, 31} + lift,
            {side * Cosine(upperSweep), -Sine(upperSweep), 0}, kUp, upperWing);
    AddWing(mesh, Vec3{side * 2.5, -5, 26} + lift,
            {side * Cosine(lowerSweep), -Sine(lowerSweep), 0}, kUp, lowerWing);
  }
}

// A limb that hangs from `top` and swings forward by `swing` degrees about the x axis,
// bending at the middle joint by `bend` degrees more (forward for an arm, back for a
// leg). Gives the top, the middle joint and the end.
struct Swung {
  Vec3 top;
  Vec3 middle;
  Vec3 end;
};

Swung SwingLimb(Vec3 top, double upper, double lower, double swing, double bend) {
  const auto direction = [](double degrees) {
    return Vec3{0, Sine(Radians(degrees)), -Cosine(Radians(degrees))};
  };
  Swung limb;
  limb.top = top;
  limb.middle = top + direction(swing) * upper;
  limb.end = limb.middle + direction(swing + bend) * lower;
  return limb;
}

// A woman about 56 units tall from sole to crown, standing on z = -26 and facing +y,
// walking on the spot; `detail` multiplies the sides and rings of every part. One cycle
// is two steps: the legs swing and bend at the knee in turn, the arms swing against
// them, the body bobs twice and the ponytail sways.
void BuildWalker(double phase, int detail, Mesh& mesh) {
  const double stride = 2 * kPi * phase;
  const Vec3 bob = kUp * (0.6 * Cosine(2 * stride));
  const int sides = 8 * detail;

  // Legs: a side's leg swings forward while the other swings back; the knee bends most,
  // and the thigh comes forward, while the foot passes under the body off the ground.
  for (double side : {-1.0, 1.0}) {
    const double lift = std::max(0.0, side * Cosine(stride));
    const double swing = 24 * side * Sine(stride) + 14 * lift;
    const Swung leg = SwingLimb(Vec3{side * 3.2, 0, -1} + bob, 12.5, 12, swing, -10 - 44 * lift);
    const Vec3 thigh = leg.top + (leg.middle - leg.top) * 0.5;
    const Vec3 shin = leg.middle + (leg.end - leg.middle) * 0.5;
    AddClosedLimb(mesh, {leg.top, thigh, leg.middle, shin, leg.end}, {3.2, 2.8, 2.1, 2.0, 1.4},
                  leg.end + Unit(leg.end - leg.middle) * 1.2, sides + 2 * detail);
    // The foot stays level, heel to toe along +y, its toe dropping a little as it leaves
    // the ground.
    const Vec3 ankle = leg.end + Unit(leg.end - leg.middle) * 0.8;
    std::vector<Ring> foot;
    const std::array<std::array<double, 4>, 4> sections = {{{-1.2, 0.8, 1.3, 1.0},
                                                            {1.0, 0.0, 1.6, 1.0},
                                                            {3.5, -0.4, 1.7, 0.8},
                                                            {5.5, -0.5, 1.3, 0.6}}};
    for (const auto& [forward, down, across, high] : sections)
      foot.push_back(EllipseRing(ankle + Vec3{0, forward, down - 0.2 * lift * forward}, kAcross,
                                 kUp, across, high, sides));
    AddClosedTube(mesh, foot, ankle + Vec3{0, -2.2, 0.8}, ankle + Vec3{0, 6.8, -0.4 - 1.4 * lift});
  }

  // Hips and a short flared skirt.
  AddClosedEllipsoid(mesh, Vec3{0, 0, 0.5} + bob, {6, 4, 4.5}, 3 * sides / 2, 3 * detail);
  std::vector<Ring> skirt;
  for (const auto& [z, across, deep] :
       {std::array<double, 3>{3, 5.4, 3.8}, {-2, 6.8, 5.2}, {-7, 8.2, 6.6}})
    skirt.push_back(EllipseRing(Vec3{0, 0, z} + bob, kAcross, kDepth, across, deep, 3 * sides / 2));
  AddClosedTube(mesh, skirt, Vec3{0, 0, 4} + bob, Vec3{0, 0, -6} + bob);

  // Waist and chest, neck, head with a nose, hair with a swaying ponytail.
  const std::array<std::array<double, 3>, 6> torso = {
      {{2, 5, 3.4}, {5, 4.6, 3.1}, {9, 5.8, 3.8}, {12, 6.4, 4}, {15, 7, 3.6}, {17, 5.5, 3}}};
  std::vector<Ring> torsoRings;
  for (const auto& [z, across, deep] : torso)
    torsoRings.push_back(
        EllipseRing(Vec3{0, 0, z} + bob, kAcross, kDepth, across, deep, 3 * sides / 2));
  AddClosedTube(mesh, torsoRings, Vec3{0, 0, 1} + bob, Vec3{0, 0, 18.5} + bob);
  AddClosedLimb(mesh, {Vec3{0, 0, 17} + bob, Vec3{0, 0.3, 20} + bob}, {1.7, 1.5},
                Vec3{0, 0.4, 22.5} + bob, sides);
  AddClosedEllipsoid(mesh, Vec3{0, 0.4, 25.4} + bob, {3.5, 3.9, 4.6}, 2 * sides, 4 * detail);
  AddClosedEllipsoid(mesh, Vec3{0, 4.3, 24.8} + bob, {0.5, 0.6, 0.9}, sides, 2 * detail);
  AddClosedEllipsoid(mesh, Vec3{0, -0.6, 26.4} + bob, {3.8, 3.9, 4.2}, 2 * sides, 3 * detail);
  const double sway = 1.5 * Sine(stride);
  AddClosedLimb(
      mesh, {Vec3{0, -3.6, 27.5} + bob, Vec3{0.5 * sway, -5, 24} + bob, Vec3{sway, -5.4, 20} + bob},
      {1.6, 1.3, 0.9}, Vec3{1.3 * sway, -5.3, 16.5} + bob, sides);

  // Arms swing against the legs, a little bent at the elbow, most when forward. Each
  // starts inside a round shoulder and ends in a hand.
  for (double side : {-1.0, 1.0}) {
    const double swing = -22 * side * Sine(stride);
    const Swung arm = SwingLimb(Vec3{side * 6.6, 0, 15.2} + bob, 9.5, 8.5, swing,
                                12 + 0.5 * std::max(0.0, swing));
    AddClosedEllipsoid(mesh, arm.top, {2.3, 2.2, 2.1}, 3 * sides / 4, 3 * detail);
    // The arm hangs clear of the body, a little out to the side.
    const Vec3 out = kAcross * (side * 0.6);
    const Vec3 down = Unit(arm.end - arm.middle);
    AddClosedLimb(mesh, {arm.top, arm.middle + out, arm.end + out * 2}, {1.8, 1.3, 1.0},
                  arm.end + out * 2 + down * 0.8, sides);
    AddClosedEllipsoid(mesh, arm.end + out * 2 + down * 1.6, {0.9, 1.1, 1.7}, sides, 2 * detail);
  }
}

void BuildSydney(double phase, Mesh& mesh) {
  BuildWalker(phase, 2, mesh);
}

// The same figure half as fine again, over 5,000 triangles, for the benchmark of the
// OpenGL viewers.
void BuildFineSydney(double phase, Mesh& mesh) {
  BuildWalker(phase, 3, mesh);
}

constexpr ModelDescription kModels[] = {
    {"faerie", "hover", 8, BuildFaerie},
    {"sydney", "walk", 12, BuildSydney},
    {"bench", "walk", 12, BuildFineSydney},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-md2 MODEL FILE   (MODEL: faerie, sydney, bench)\n");
    return 2;
  }
  for (const ModelDescription& description : kModels) {
    if (std::strcmp(argv[1], description.model) != 0) continue;
    const std::vector<uint8_t> bytes = MakeModel(description);
    if (bytes.empty()) return 1;
    std::FILE* file = std::fopen(argv[2], "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) return 1;
    if (!written) {
      std::fprintf(stderr, "make-md2: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "make-md2: no model called %s\n", argv[1]);
  return 2;
}
