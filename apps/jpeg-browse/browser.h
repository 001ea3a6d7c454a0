// The directory browser of jpeg-browse: a listing of up to 20 entries drawn
// in the window, walked with the arrow keys and Enter until a JPEG file is
// picked or Esc is pressed.
#pragma once

#include <cstdint>
#include <string>

// Program-wide values, living for the whole run.
extern std::string browseDirectory;  // "\" at start; ends in "\" while listing
extern int32_t listSkip;             // entries skipped before the first listed

// The row of the listing: exactly 19 characters, the name (cut when the two
// do not fit) and the info ("<DIR>" or the size) ending at the 19th.
std::string ListingRow(const std::string& name, const std::string& info);

// Whether Enter on a file of this name picks it: the part behind the first
// ".", in capitals, is "JPG" or "JPE".
bool IsJpegName(const std::string& name);

// Runs the browser. When a JPEG file is picked, name becomes its full path in
// the browser's "\" form; on Esc name is left as it was.
void BrowseForJpeg(std::string& name);
