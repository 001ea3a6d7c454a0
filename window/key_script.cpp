/*
 * Turns the script text into entries of a byte and a repeat count, stopping at the first bad one,
 * and hands them out through a cursor that counts the uses of the current entry.
 */
#include "window/key_script.h"

#include <cctype>

namespace {

constexpr long kLargestRepeat = 100000000;

std::string Trim(const std::string& s) {
  size_t from = 0;
  size_t to = s.size();
  while (from < to && std::isspace(static_cast<unsigned char>(s[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(s[to - 1]))) --to;
  return s.substr(from, to - from);
}

// A decimal number of digits only, at most `largest`; -1 otherwise.
long ParseDecimal(const std::string& s, long largest) {
  // Ten digits at most keep the sum within a 64-bit long until it is compared with largest.
  if (s.empty() || s.size() > 10) return -1;
  long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= largest ? value : -1;
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<KeyScriptEntry>* entries,
                    std::string* error) {
  entries->clear();
  // A blank script is valid and has no entries, but an empty entry inside a script, as after the
  // comma of "13,", is an error.
  if (Trim(text).empty()) return true;
  size_t start = 0;
  int position = 1;
  while (true) {
    const size_t comma = text.find(',', start);
    // For the last entry comma is npos, and substr cuts the huge length down to the rest of the
    // text.
    const std::string entry = Trim(text.substr(start, comma - start));
    const std::string where = "entry " + std::to_string(position) + " \"" + entry + "\"";
    const size_t star = entry.find('*');
    const std::string key = entry.substr(0, star);
    KeyScriptEntry parsed{0, 1};
    if (key == "-") {
      parsed.byte = -1;
    } else {
      parsed.byte = static_cast<int>(ParseDecimal(key, 255));
      if (parsed.byte < 0) {
        *error = where + ": a key is a decimal byte 0-255 or \"-\"";
        return false;
      }
    }
    if (star != std::string::npos) {
      parsed.repeat = ParseDecimal(entry.substr(star + 1), kLargestRepeat);
      if (parsed.repeat < 1) {
        *error =
            where + ": \"*N\" repeats a key N times, N from 1 to " + std::to_string(kLargestRepeat);
        return false;
      }
    }
    entries->push_back(parsed);
    if (comma == std::string::npos) return true;
    start = comma + 1;
    ++position;
  }
}

bool KeyScript::Next(int* byte) {
  // An entry is left only on the call after its last use: "65*2,13" gives 65, 65, 13 and then
  // false.
  while (index_ < entries_.size() && used_ >= entries_[index_].repeat) {
    ++index_;
    used_ = 0;
  }
  if (index_ >= entries_.size()) return false;
  ++used_;
  *byte = entries_[index_].byte;
  return true;
}
