#include "apps/jpeg-browse/directory_search.h"

#include <sys/stat.h>

std::string ToFileSystemPath(const std::string& browserPath) {
  std::string path = browserPath;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int FindFirstEntry(const std::string& pattern, DirectorySearch& search) {
  CloseSearch(search);
  // The pattern's last part ("*.*") matches every entry; what comes before
  // it is the folder.
  const std::string path = ToFileSystemPath(pattern);
  search.folder = path.substr(0, path.rfind('/') + 1);
  search.handle = opendir(search.folder.empty() ? "." : search.folder.c_str());
  if (!search.handle) {
    // A folder that cannot be read (no right to, or gone) still offers the
    // way back: its parent, as the entry "..", which the browser enters.
    search.name = "..";
    search.directory = true;
    search.size = 0;
    return 0;
  }
  return FindNextEntry(search);
}

int FindNextEntry(DirectorySearch& search) {
  if (!search.handle) return 1;
  const dirent* entry = readdir(search.handle);
  if (!entry) {
    CloseSearch(search);
    return 1;
  }
  search.name = entry->d_name;
  // A link counts as what it points to; one that points nowhere as a file
  // of size 0.
  struct stat info;
  if (stat((search.folder + search.name).c_str(), &info) == 0) {
    search.directory = S_ISDIR(info.st_mode);
    search.size = static_cast<int64_t>(info.st_size);
  } else {
    search.directory = entry->d_type == DT_DIR;
    search.size = 0;
  }
  return 0;
}

void CloseSearch(DirectorySearch& search) {
  if (search.handle) closedir(search.handle);
  search.handle = nullptr;
}
