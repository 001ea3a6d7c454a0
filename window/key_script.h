// The key script of the off-screen platform (GRAPHWINDOW_KEYS): the keys a
// user would press, handed out one entry at a time at the program's wait
// points.
//
// Grammar: entries separated by commas; an entry is a decimal byte 0-255 or
// "-" (no key), optionally followed by "*N" to repeat it N times (N >= 1).
// Spaces around an entry are allowed. Example: "0,72,13,-*50,27".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeyScriptEntry {
  int byte;  // 0-255, or -1 for "-"
  long repeat;
};

// Parses a script; on a bad form returns false and a sentence in *error.
bool ParseKeyScript(const std::string& text, std::vector<KeyScriptEntry>* entries,
                    std::string* error);

// Hands out a parsed script one key at a time.
class KeyScript {
 public:
  explicit KeyScript(std::vector<KeyScriptEntry> entries = {}) : entries_(std::move(entries)) {}
  // The next entry's byte (-1 for no key); false when the script is used up.
  bool Next(int* byte);

 private:
  std::vector<KeyScriptEntry> entries_;
  size_t index_ = 0;
  long used_ = 0;
};
