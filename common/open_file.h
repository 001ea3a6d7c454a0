// Opening the file a reader draws, by its name.
#pragma once

// Names are single-byte texts of which the readers use at most this many
// characters; a longer name is cut there.
constexpr int kReadFileNameLength = 255;

// Opens the file for reading by the first kReadFileNameLength characters of
// its name. Returns the descriptor, or -1 when the name is null or empty, the
// file cannot be opened, or it is not a regular file (a pipe, a device, a
// folder). Never blocks.
int OpenFileByName(const char* fileName);
