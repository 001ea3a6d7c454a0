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
#include <vector>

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

// An upright ellipsoid: `bands` - 1 rings of latitude closed by the two poles.
void AddEllipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int sides, int bands) {
  std::vector<Ring> rings;
  for (int i = 1; i < bands; ++i) {
    const double latitude = -kPi / 2 + kPi * i / bands;
    rings.push_back(EllipseRing(centre + kUp * (radii.z * Sine(latitude)), kAcross, kDepth,
                                radii.x * Cosine(latitude), radii.y * Cosine(latitude), sides));
  }
  AddTube(mesh, rings, centre - kUp * radii.z, centre + kUp * radii.z);
}

// A limb through its joints, with a radius at each, rounded at the start and ending in
// a point.
void AddLimb(Mesh& mesh, const std::vector<Vec3>& joints, const std::vector<double>& radii,
             Vec3 tip, int sides) {
  std::vector<Ring> rings;
  for (size_t i = 0; i < joints.size(); ++i) {
    const Vec3 before = joints[i == 0 ? 0 : i - 1];
    const Vec3 after = i + 1 < joints.size() ? joints[i + 1] : tip;
    rings.push_back(CircleAcross(joints[i], Unit(after - before), radii[i], sides));
  }
  const Vec3 start = joints[0] - Unit(joints[1] - joints[0]) * radii[0];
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

// ---- Writing ----

struct ModelDescription {
  const char* model;      // the name on the command line
  const char* frameName;  // frames are called frameName01, frameName02, ...
  int frameCount;
  // Builds the mesh at `phase` (0 up to 1) of the animation cycle, with the same
  // triangles at every phase.
  void (*buildFrame)(double phase, Mesh& mesh);
};

void PutInt32(std::vector<uint8_t>& bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

void PutInt16(std::vector<uint8_t>& bytes, int value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<uint8_t>(bits));
  bytes.push_back(static_cast<uint8_t>(bits >> 8));
}

void PutFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutInt32(bytes, static_cast<int32_t>(bits));
}

double Axis(const Vec3& v, int j) {
  return j == 0 ? v.x : j == 1 ? v.y : v.z;
}

// A frame: its head, with the scale and translate that spread the frame's vertices over
// the bytes 0-255 on each axis, then the vertices rounded to those bytes.
void PutFrame(std::vector<uint8_t>& bytes, const Mesh& mesh, const std::string& name) {
  std::array<float, 3> scale;
  std::array<float, 3> translate;
  for (int j = 0; j < 3; ++j) {
    double low = Axis(mesh.vertices[0], j);
    double high = low;
    for (const Vec3& v : mesh.vertices) {
      low = std::min(low, Axis(v, j));
      high = std::max(high, Axis(v, j));
    }
    scale[j] = high > low ? static_cast<float>((high - low) / 255) : 1.0f;
    translate[j] = static_cast<float>(low);
  }
  for (float value : scale) PutFloat(bytes, value);
  for (float value : translate) PutFloat(bytes, value);
  char field[16] = {};  // padded with zeros, cut at 16 characters
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
  bytes.insert(bytes.end(), field, field + sizeof field);
  for (const Vec3& v : mesh.vertices) {
    for (int j = 0; j < 3; ++j) {
      // Decoding multiplies the float scale back, so the step is measured in it too.
      const double step = std::nearbyint((Axis(v, j) - translate[j]) / scale[j]);
      bytes.push_back(static_cast<uint8_t>(std::clamp(step, 0.0, 255.0)));
    }
    bytes.push_back(0);  // normal index
  }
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

  const auto vertexCount = static_cast<int32_t>(first.vertices.size());
  const auto triangleCount = static_cast<int32_t>(first.triangles.size());
  const int32_t frameSize = 40 + 4 * vertexCount;
  const int32_t headerSize = 68;
  const int32_t triangleOffset = headerSize;
  const int32_t frameOffset = triangleOffset + 12 * triangleCount;
  const int32_t endOffset = frameOffset + description.frameCount * frameSize;

  std::vector<uint8_t> bytes;
  for (char c : {'I', 'D', 'P', '2'}) bytes.push_back(static_cast<uint8_t>(c));
  // Version, skin width and height, frame size, then the counts of skins, vertices,
  // texture coordinates, triangles, drawing commands and frames; then the offsets of
  // skins, texture coordinates, triangles, frames, drawing commands and the end.
  for (int32_t field :
       {8, 0, 0, frameSize, 0, vertexCount, 0, triangleCount, 0, description.frameCount, headerSize,
        headerSize, triangleOffset, frameOffset, endOffset, endOffset})
    PutInt32(bytes, field);
  for (const auto& triangle : first.triangles) {
    for (int index : triangle) PutInt16(bytes, index);
    for (int k = 0; k < 3; ++k) PutInt16(bytes, 0);  // texture coordinate indices
  }
  for (int f = 0; f < description.frameCount; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", description.frameName, f + 1);
    PutFrame(bytes, frames[f], name);
  }
  return bytes;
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

constexpr ModelDescription kModels[] = {
    {"faerie", "hover", 8, BuildFaerie},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-md2 MODEL FILE   (MODEL: faerie)\n");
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
