// jpeg-browse's listing as the tests drive it: the entries of a folder in the
// order the file system gives them (the order the program lists them in),
// and the key script that walks the listing from the root down to a path.
// The keys count entries, so a folder on the way that gains or loses entries
// while the program runs sends the walk astray: other programs make and
// remove temporary files all the time in shared folders such as the
// system's temporary one, where a checkout may lie.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* entry = dir ? readdir(dir) : nullptr) names.push_back(entry->d_name);
  if (dir) closedir(dir);
  return names;
}

// On each level Right pages on by 19 entries, Down moves the cursor and Enter
// opens the entry: a folder is then listed, a file shown. One script entry
// per key (each ends with a comma, ready for more), so that snapshots count
// keys.
inline std::string KeysToListingEntry(const std::filesystem::path& path) {
  std::string keys;
  std::filesystem::path at = "/";
  for (const std::filesystem::path& step : path.relative_path()) {
    const std::vector<std::string> names = FolderListing(at);
    size_t index = 0;
    while (index < names.size() && names[index] != step.string()) ++index;
    if (index == names.size()) {
      ADD_FAILURE() << step << " is not listed in " << at;
      return "";
    }
    for (size_t i = 0; i < index / 19; ++i) keys += "77,";
    for (size_t i = 0; i < index % 19; ++i) keys += "80,";
    keys += "13,";
    at /= step;
  }
  return keys;
}

// Runs `run` with the keys that walk to `path` followed by `after`; when
// `arrived` says the run did not get where it should, the keys are worked out
// again and it runs once more, three runs at most. A fault of the program
// fails every run; a walk sent astray by a changing folder does not repeat.
template <typename Run, typename Arrived>
void RunWalkingTo(const std::filesystem::path& path, const std::string& after, Run run,
                  Arrived arrived) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string keys = KeysToListingEntry(path);
    if (keys.empty()) return;
    run(keys + after);
    if (arrived()) return;
  }
}
