// The baseline JPEG decoder of the two JPEG viewers.
//
// Decodes the first scan of a Huffman-coded file with 8-bit samples: one
// greyscale component, or up to three interleaved components in frame order
// with sampling factors 1 or 2 (4:4:4, 4:2:2, 4:2:0), with or without restart
// markers. The picture is drawn MCU by MCU straight into the window, shrunk to
// fit and centred, with a 5-bit inverse DCT and a two-digit colour conversion,
// so it is close to an exact decode but not equal to it. Every frame kind is
// read as baseline: progressive, lossless, arithmetic-coded and 12-bit files
// give a wrong picture without a message, and later scans are never read.
//
// Bad input never stops the program and is never reported: values beyond the
// decoder's tables are limited to them, codes that match nothing decode as
// their raw bits, reads past the end of the file give zero bytes and end the
// picture after the MCU under way, and a file that cannot be opened draws
// nothing.
#pragma once

#include <cstdint>

// The ways the JPEG programs differ inside DrawJpegFile, and the switch tests
// use to check the fast paths against the plain ones.
struct JpegDrawOptions {
  // true: comment bytes are drawn unchanged; false: a byte below 32 or above
  // 122 is drawn as a space.
  bool keepCommentBytes = true;
  // Called after the file is closed, as the last step of DrawJpegFile; null
  // when the program waits in its own main loop.
  void (*pictureWaitLoop)() = nullptr;
  // Decode with the plain procedures instead of the fast ones, which give the
  // same pixels and window calls.
  bool plainPaths = false;
};

// Draws the picture of the named file (only its first 255 characters are
// used) fitted and centred on the drawing page, currentPage, and its comment
// on the comment page, 1 - currentPage; the drawing page is currentPage again
// at the end. Reports nothing.
void DrawJpegFile(const char* fileName, int16_t currentPage, const JpegDrawOptions& options);
