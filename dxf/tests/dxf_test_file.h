// DXF texts for tests, written to files of their own.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "dxf/dxf_reader.h"
#include "dxf/dxf_sketch.h"
#include "tests/support/traced_window.h"
#include "window/graph_window.h"

// The lines, each ended by a line feed.
inline std::string DxfText(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

// A file of its own for each call in the temporary folder, removed when the
// process ends.
inline std::string WriteDxfFile(const std::string& text) {
  static int counter = 0;
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("dxf-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("dxf-test-" + std::to_string(getpid())),
          ignored);
    });
    return path;
  }();
  const auto path = folder / (std::to_string(++counter) + ".dxf");
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// The entities in a drawing whose header extents are the window's own, 0, 0
// to 799, 599: one drawing unit is one pixel, y upwards from the bottom row.
// Blocks and tables (layers), when given, in sections of their own.
inline std::string Framed(const std::string& entities, const std::string& blocks = "",
                          const std::string& tables = "") {
  std::string text =
      DxfText({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "0", " 20", "0", "  9",
               "$EXTMAX", " 10", "799", " 20", "599", "  0", "ENDSEC"});
  if (!tables.empty())
    text += DxfText({"  0", "SECTION", "  2", "TABLES"}) + tables + DxfText({"  0", "ENDSEC"});
  if (!blocks.empty())
    text += DxfText({"  0", "SECTION", "  2", "BLOCKS"}) + blocks + DxfText({"  0", "ENDSEC"});
  return text + DxfText({"  0", "SECTION", "  2", "ENTITIES"}) + entities +
         DxfText({"  0", "ENDSEC", "  0", "EOF"});
}

// An entity of the type with its groups, each a code and a value: the code
// right-aligned in three columns as DXF writes it.
struct Group {
  int code;
  std::string value;
};
inline std::string Entity(const char* type, std::initializer_list<Group> groups) {
  std::string text = std::string("  0\n") + type + "\n";
  for (const Group& g : groups) {
    char code[16];
    std::snprintf(code, sizeof code, "%3d\n", g.code);
    text += code + g.value + "\n";
  }
  return text;
}

using Calls = std::vector<std::string>;

// The window open off screen with its operations traced; a drawing's calls.
class DxfDrawing : public TracedWindowTest {
 protected:
  void SetUp() override {
    SeedRandomFraction(7);
    OpenTracedWindow(3);
  }
  // The drawing calls made for the text (the queries and key checks left out).
  std::vector<std::string> Draw(const std::string& text, bool sketched = false) {
    DrawDxfFile(WriteDxfFile(text).c_str(), sketched);
    std::vector<std::string> calls;
    for (const std::string& line : TraceLines())
      if (line.rfind("GraphMax", 0) != 0 && line.rfind("KeyWaiting", 0) != 0 &&
          line.rfind("MakeRgbColor", 0) != 0)
        calls.push_back(line);
    return calls;
  }
};
