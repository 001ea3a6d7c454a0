/*
 * Completes typed names in two steps: WithDefaultExtension only edits the text, while
 * WithExtensionAsOnDisk looks in the folder for another spelling of the extension. When the search
 * finds nothing or cannot be made, the path comes back unchanged.
 */
#include "common/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace {

// Both texts must hold at least length bytes. The casts matter because tolower is undefined for
// negative char values.
bool SameLettersIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string WithDefaultExtension(std::string name, const char* defaultExtension) {
  if (!defaultExtension || !*defaultExtension) return name;
  // Only the part after the last slash counts, so "a.b/horse" still gets an extension.
  const size_t lastPart = name.rfind('/');
  if (name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) == std::string::npos)
    name.append(".").append(defaultExtension);
  return name;
}

std::string WithExtensionAsOnDisk(const std::string& path, const char* defaultExtension) {
  struct stat status;
  if (!defaultExtension || !*defaultExtension || stat(path.c_str(), &status) == 0) return path;
  const size_t extensionLength = std::strlen(defaultExtension);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Keeps the subtraction below from wrapping or reaching into the folder part; for "horse.jpg",
  // dot is 9 - 3 - 1 = 5.
  if (path.size() < nameStart + extensionLength + 1) return path;
  const size_t dot = path.size() - extensionLength - 1;
  if (path[dot] != '.' ||
      !SameLettersIgnoringCase(path.c_str() + dot + 1, defaultExtension, extensionLength))
    return path;
  const std::string folder = nameStart == 0 ? "." : path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  DIR* entries = opendir(folder.c_str());
  if (!entries) return path;
  std::string found;
  while (const dirent* entry = readdir(entries)) {
    const char* other = entry->d_name;
    // The same name up to the dot, the extension in other letters.
    if (std::strlen(other) != name.size() ||
        std::memcmp(other, name.data(), name.size() - extensionLength) != 0 ||
        !SameLettersIgnoringCase(other + name.size() - extensionLength, defaultExtension,
                                 extensionLength))
      continue;
    // readdir gives no fixed order, so taking the smallest name keeps the result stable.
    if (found.empty() || std::strcmp(other, found.c_str()) < 0) found = other;
  }
  closedir(entries);
  return found.empty() ? path : path.substr(0, nameStart) + found;
}
