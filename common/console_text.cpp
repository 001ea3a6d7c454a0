#include "common/console_text.h"

std::string ConsoleRow(const std::string& row) {
  std::string safe = row;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return safe;
}
