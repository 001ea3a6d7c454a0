// Reads the same DXF file with DrawDxfFile into an off-screen window and with
// dxflib, and times `wc -l` on it as the floor: the cost of reading every byte
// and finding the line ends. Prints megabytes per second for each and the
// ratio of ours to dxflib. Usage: dxf-bench FILE.dxf
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dxf/dxf_reader.h"
#include "window/graph_window.h"

extern char** environ;

namespace {

constexpr int kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Counts the entities dxflib hands over, of the kinds DrawDxfFile draws, so
// that both readers are seen to do the same work.
class EntityCounter : public DL_CreationAdapter {
 public:
  long count = 0;
  void addPoint(const DL_PointData&) override { ++count; }
  void addLine(const DL_LineData&) override { ++count; }
  void addArc(const DL_ArcData&) override { ++count; }
  void addCircle(const DL_CircleData&) override { ++count; }
  void addPolyline(const DL_PolylineData&) override { ++count; }
  void addVertex(const DL_VertexData&) override { ++count; }
  void addSolid(const DL_SolidData&) override { ++count; }
  void addText(const DL_TextData&) override { ++count; }
  void addMText(const DL_MTextData&) override { ++count; }
};

long ReadWithDxflib(const char* path) {
  EntityCounter counter;
  DL_Dxf dxf;
  if (!dxf.in(path, &counter)) {
    std::fprintf(stderr, "dxflib cannot read %s\n", path);
    std::exit(1);
  }
  return counter.count;
}

// wc -l with its output thrown away.
void CountLinesWithWc(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("wc"), const_cast<char*>("-l"), const_cast<char*>(path),
                  nullptr};
  pid_t child;
  int status = 0;
  if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) != 0 ||
      waitpid(child, &status, 0) != child || status != 0) {
    std::fprintf(stderr, "wc -l failed on %s\n", path);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: dxf-bench FILE.dxf [BLOCKS.dxf]\n");
    return 2;
  }
  const char* path = argv[1];
  struct stat info;
  if (stat(path, &info) != 0) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  const double megabytes = static_cast<double>(info.st_size) / 1e6;

  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_TRACE");
  unsetenv("GRAPHWINDOW_SNAPSHOTS");
  // The reader polls for a key after every line; a million lines that draw
  // nothing count as a wait point, which an empty key list would end.
  setenv("GRAPHWINDOW_KEYS", "-*100000000", 1);
  OpenGraphWindow(kPaletteDriver, kMode800x600, "DXF VELIRANT");

  double ours = 1e30, peer = 1e30, floor = 1e30;
  long entities = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    try {
      DrawDxfFile(path, false);
    } catch (const DxfRunError& error) {
      std::fprintf(stderr, "DrawDxfFile: run-time error %d\n", error.code);
      return 1;
    }
    ours = std::min(ours, Seconds(start));
    start = std::chrono::steady_clock::now();
    entities = ReadWithDxflib(path);
    peer = std::min(peer, Seconds(start));
    start = std::chrono::steady_clock::now();
    CountLinesWithWc(path);
    floor = std::min(floor, Seconds(start));
  }
  // A drawing of block references: its placed entities a second.
  double blocks = 1e30;
  int64_t placed = 0;
  for (int round = 0; argc == 3 && round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    try {
      DrawDxfFile(argv[2], false);
    } catch (const DxfRunError& error) {
      std::fprintf(stderr, "DrawDxfFile: run-time error %d\n", error.code);
      return 1;
    }
    blocks = std::min(blocks, Seconds(start));
    placed = DxfEntitiesPlaced();
  }
  CloseGraphWindow();

  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/') name = c + 1;
  std::printf("%-16s %8s %11s %12s %11s %12s %7s\n", "file", "MB", "entities", "ours MB/s",
              "dxflib MB/s", "wc -l MB/s", "ratio");
  std::printf("%-16s %8.1f %11ld %12.1f %11.1f %12.1f %7.2f\n", name, megabytes, entities,
              megabytes / ours, megabytes / peer, megabytes / floor, peer / ours);
  if (argc == 3)
    std::printf("%s: %lld placed entities in %.3f s, %.2f million a second\n", argv[2],
                static_cast<long long>(placed), blocks, placed / blocks / 1e6);
  return 0;
}
