/*
 * Gives each test its own part of one trace file shared by the process. Static initialization sets
 * the environment; opening a window then notes the file's length, and reading closes the window
 * and returns what follows that offset. The filtered views read through the same path, so asking
 * for them also ends drawing.
 */
#include "tests/support/traced_window.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "window/graph_window.h"

namespace {

// One trace file per test process, named before any window operation runs.
const std::string& TracePath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("window-trace-" + std::to_string(getpid()) + ".txt"))
                                      .string();
  return path;
}

const bool kTraceSet = [] {
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  setenv("GRAPHWINDOW_TRACE", TracePath().c_str(), 1);
  unsetenv("GRAPHWINDOW_KEYS");
  unsetenv("GRAPHWINDOW_SNAPSHOTS");
  // The path string is built before this handler is registered, so it is destroyed only after the
  // handler has used it.
  std::atexit([] { std::filesystem::remove(TracePath()); });
  return true;
}();

}  // namespace

void TracedWindowTest::OpenTracedWindow(int driver) {
  ASSERT_TRUE(kTraceSet);
  OpenGraphWindow(driver, 6, "T");  // flushes the trace
  traceStart_ = std::filesystem::file_size(TracePath());
}

void TracedWindowTest::TearDown() {
  CloseGraphWindow();
}

std::string TracedWindowTest::TraceText() {
  CloseGraphWindow();  // flushes the trace
  std::ifstream file(TracePath(), std::ios::binary);
  file.seekg(static_cast<std::streamoff>(traceStart_));
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> TracedWindowTest::TraceLines() {
  std::istringstream text(TraceText());
  std::vector<std::string> lines;
  // Reading closes the window itself, so close lines are dropped, even one from the test's own
  // call.
  for (std::string line; std::getline(text, line);)
    if (line != "CloseGraphWindow") lines.push_back(line);
  return lines;
}

std::vector<std::string> TracedWindowTest::TraceOf(const std::string& operation) {
  std::vector<std::string> lines;
  for (const std::string& line : TraceLines())
    if (line == operation || line.rfind(operation + " ", 0) == 0) lines.push_back(line);
  return lines;
}
