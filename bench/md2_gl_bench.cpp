// Times md2-gl-open's drawing pass off screen on one model: as the program does it, with
// every record read from the file for every triangle of every pass, and with the model
// read once into memory beforehand, the floor for any way of reading it. Both compile
// the display list, draw it and present the frame. A third run reads and blends without
// OpenGL: what the file reading itself costs. Usage: md2-gl-bench MODEL.md2
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "md2/md2_reader.h"
#include "md2/view/animation_view.h"
#include "md2/view/gl_scene.h"
#include "md2/view/view_state.h"

namespace {

constexpr int kRounds = 3;
constexpr int kPassesPerPair = 5;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The model as the pass uses it, read once: each triangle's corners and every frame's
// decoded points.
struct ModelInMemory {
  int32_t triangleCount;
  std::vector<std::array<int16_t, 3>> corners;
  std::vector<std::vector<ModelPoint>> frames;
};

ModelInMemory ReadIntoMemory(const Md2Header& header) {
  ModelInMemory model = {header.triangleCount, {}, {}};
  for (int16_t i = 0; i < PassTriangleCount(header.triangleCount); ++i) {
    Md2Triangle triangle = {};
    md2::ReadTriangle(header, i, triangle);
    model.corners.push_back(
        {triangle.vertexIndex[0], triangle.vertexIndex[1], triangle.vertexIndex[2]});
  }
  for (int32_t f = 0; f < header.frameCount; ++f) {
    const int32_t position = md2::FramePosition(header, f);
    Md2FrameHeader frameHeader = {};
    md2::ReadFrameHeader(position, frameHeader);
    std::vector<ModelPoint>& points = model.frames.emplace_back();
    for (int32_t n = 0; n < header.vertexCount; ++n) {
      Md2PackedVertex vertex = {};
      md2::ReadPackedVertex(position, n, vertex);
      points.push_back(md2::DecodeVertex(vertex, frameHeader));
    }
  }
  return model;
}

// EmitAnimationPass from memory, for a well-formed model: the same colours and corners.
void EmitFromMemory(const ModelInMemory& model, const AnimationState& state,
                    const TriangleSink& sink) {
  const double fraction = static_cast<double>(state.frameStep) / state.stepsPerFrame;
  const std::vector<ModelPoint>& from = model.frames[state.fromFrame];
  const std::vector<ModelPoint>& to = model.frames[state.toFrame];
  for (size_t i = 0; i < model.corners.size(); ++i) {
    const TriangleColor color = AnimationColor(static_cast<int32_t>(i), model.triangleCount);
    sink.color3f(static_cast<float>(color.red), static_cast<float>(color.green),
                 static_cast<float>(color.blue));
    for (int16_t n : model.corners[i]) {
      const ModelPoint& a = from[n];
      const ModelPoint& b = to[n];
      const ModelPoint p = {a.x + fraction * (b.x - a.x), a.y + fraction * (b.y - a.y),
                            a.z + fraction * (b.z - a.z)};
      sink.vertex3f(static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(p.y));
    }
  }
}

// What a pass emits, to show that the two ways emit the same.
std::vector<float> emitted;
void RecordColor(float red, float green, float blue) {
  emitted.insert(emitted.end(), {red, green, blue});
}
void RecordVertex(float x, float y, float z) {
  emitted.insert(emitted.end(), {x, y, z});
}
void Ignore(float, float, float) {}

// Best seconds per pass over kRounds rounds. A pass costs what its pair of frames costs
// to read (where the two lie in the file against the triangles), whatever its step, so a
// round takes the first kPassesPerPair passes of every pair of the cycle, in order.
template <typename Pass>
double BestSecondsPerPass(int32_t frameCount, Pass pass) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    AnimationState state = StartAnimation(frameCount);
    int passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t pair = 0; pair < frameCount; ++pair) {
      for (int n = 0; n < kPassesPerPair; ++n, ++passes) {
        pass(state);
        AdvanceFrame(frameCount, state);
      }
      state.frameStep = state.stepsPerFrame;  // on to the next pair
      AdvanceFrame(frameCount, state);
    }
    best = std::min(best, Seconds(start) / passes);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: md2-gl-bench MODEL.md2\n");
    return 2;
  }
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_TRACE");
  unsetenv("GRAPHWINDOW_SNAPSHOTS");
  // Every presented frame is a wait point that takes one entry of the key list.
  setenv("GRAPHWINDOW_KEYS", "-*100000000", 1);
  OpenGlScene();

  AnimationRecords records = {};
  md2::OpenModelFile(argv[1]);
  md2::ReadModelHeader(records.header);
  const Md2Header& header = records.header;
  if (header.triangleCount < 1 || header.frameCount < 1) {
    std::fprintf(stderr, "md2-gl-bench: %s has no triangles or no frames\n", argv[1]);
    return 1;
  }
  const ModelInMemory model = ReadIntoMemory(header);

  // Both ways must hand OpenGL the same values: a few steps of every pair of the cycle.
  AnimationState state = StartAnimation(header.frameCount);
  for (int32_t pass = 0; pass < 51 * header.frameCount; ++pass) {
    if (state.frameStep % 25 == 0 || state.frameStep == 1) {
      emitted.clear();
      EmitAnimationPass(state, {RecordColor, RecordVertex}, records);
      const std::vector<float> fromFile = emitted;
      emitted.clear();
      EmitFromMemory(model, state, {RecordColor, RecordVertex});
      if (emitted != fromFile) {
        std::fprintf(stderr, "md2-gl-bench: the pass from memory differs at pass %d\n", pass);
        return 1;
      }
    }
    AdvanceFrame(header.frameCount, state);
  }

  const double fromFile = BestSecondsPerPass(header.frameCount, [&](const AnimationState& s) {
    BeginModelList();
    EmitAnimationPass(s, kGlSink, records);
    EndModelList();
    ShowModelList(AnimationCamera(s));
  });
  const double fromMemory = BestSecondsPerPass(header.frameCount, [&](const AnimationState& s) {
    BeginModelList();
    EmitFromMemory(model, s, kGlSink);
    EndModelList();
    ShowModelList(AnimationCamera(s));
  });
  const double readingOnly = BestSecondsPerPass(header.frameCount, [&](const AnimationState& s) {
    EmitAnimationPass(s, {Ignore, Ignore}, records);
  });
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::printf("%s: %d triangles, %d vertices, %d frames; OpenGL: %s\n", argv[1],
              header.triangleCount, header.vertexCount, header.frameCount,
              renderer ? renderer : "?");
  std::printf("%-34s %10s %10s\n", "pass", "passes/s", "ms/pass");
  std::printf("%-34s %10.1f %10.2f\n", "read from the file (md2-gl-open)", 1 / fromFile,
              1e3 * fromFile);
  std::printf("%-34s %10.1f %10.2f\n", "held in memory (floor)", 1 / fromMemory, 1e3 * fromMemory);
  std::printf("%-34s %10.1f %10.2f\n", "reading and blending, no OpenGL", 1 / readingOnly,
              1e3 * readingOnly);
  std::printf("ratio file / memory: %.2f\n", fromMemory / fromFile);
  std::printf("share of the file pass spent reading: %.0f%% (difference), %.0f%% (alone)\n",
              100 * (fromFile - fromMemory) / fromFile, 100 * readingOnly / fromFile);

  md2::CloseModelFile();
  CloseGlScene();
  return 0;
}
