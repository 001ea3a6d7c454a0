// DXF texts for tests, written to files of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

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
