/*
 * Drops a leading 0, so callers compare one code per key.
 */
#include "common/read_key.h"

#include "window/graph_window.h"

uint8_t ReadKey() {
  uint8_t code = ReadKeyCode();
  if (code == 0) code = ReadKeyCode();
  return code;
}
