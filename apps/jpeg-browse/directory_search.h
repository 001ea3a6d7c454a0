// The directory search of jpeg-browse: the entries of one folder, one at a
// time, in the order the file system gives them ("." and ".." and hidden
// entries included), each with its name, whether it is a folder, and its
// size.
//
// Folders are named the way the browser writes them, with "\" between the
// parts and "\" alone for the root of the file system; ToFileSystemPath turns
// such a name into the path the file system takes.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <string>

// "\PICS\A.JPG" becomes "/PICS/A.JPG".
std::string ToFileSystemPath(const std::string& browserPath);

struct DirectorySearch {
  DIR* handle = nullptr;
  std::string folder;  // file-system path of the folder, ending in "/"
  // The entry found last.
  std::string name;
  bool directory = false;
  int64_t size = 0;
};

// Starts a search of the folder of a pattern such as "\PICS\*.*"; every
// entry matches. Returns 0 when an entry was found, non-zero otherwise. A
// folder that cannot be read gives the one entry "..", a folder.
int FindFirstEntry(const std::string& pattern, DirectorySearch& search);
// The next entry: 0 when one was found, non-zero once none is left.
int FindNextEntry(DirectorySearch& search);
void CloseSearch(DirectorySearch& search);
