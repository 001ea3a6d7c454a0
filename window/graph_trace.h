// Internal to the window operations: the trace that GRAPHWINDOW_TRACE names,
// one line an operation. The file is opened when the first operation starts
// (graph_trace.cpp).
#pragma once

#include <cstdio>

#include "window/graph_state.h"

// One trace line: the operation's name, then its arguments, then " = " and
// the result for a query. Without a trace it writes nothing.
class Trace {
 public:
  explicit Trace(const char* name) : file_(gw.trace) {
    if (file_) std::fputs(name, file_);
  }
  ~Trace() {
    if (file_) std::fputc('\n', file_);
  }
  Trace& operator<<(long value) {
    if (file_) std::fprintf(file_, " %ld", value);
    return *this;
  }
  Trace& Text(const char* text) {
    if (file_) {
      std::fputc(' ', file_);
      std::fputs(text, file_);
    }
    return *this;
  }
  Trace& Result(long value) {
    if (file_) std::fprintf(file_, " = %ld", value);
    return *this;
  }

 private:
  FILE* file_;
};

// Writes out what the trace holds so far, before the run may wait or end.
inline void FlushTrace() {
  if (gw.trace) std::fflush(gw.trace);
}
