// The directory browser of jpeg-browse: a listing of up to 20 entries drawn
// in the window, walked with the arrow keys and Enter until a JPEG file is
// picked or Esc is pressed.
#pragma once

#include <cstdint>
#include <string>

// Where the listing stands, kept from one walk to the next.
struct BrowsePlace {
  std::string directory = "\\";  // ends in "\" while listing
  int32_t listSkip = 0;          // entries skipped before the first listed
};

// The row of the listing: exactly 19 characters, the name (cut when the two
// do not fit) and the info ("<DIR>" or the size) ending at the 19th. Names
// are UTF-8, as file names are here: a character is a whole UTF-8 sequence,
// or a byte that starts none.
std::string ListingRow(const std::string& name, const std::string& info);

// A UTF-8 text as the window draws it, one Windows-1252 byte a character:
// a character Windows-1252 has becomes its byte, any other "?", and a byte
// that starts no UTF-8 sequence stays as it is.
std::string WindowText(const std::string& text);

// Whether Enter on a file of this name picks it: the part behind the first
// ".", in capitals, is "JPG" or "JPE".
bool IsJpegName(const std::string& name);

// Runs the browser from `place`, which it moves. When a JPEG file is picked,
// name becomes its full path in the browser's "\" form; on Esc name is left
// as it was.
void BrowseForJpeg(BrowsePlace& place, std::string& name);
