// The JPEG decoder of the two JPEG viewers.
//
// Decodes Huffman- and arithmetic-coded files of 8-bit samples, sequential
// (baseline and extended) and progressive: any number of scans in any component order,
// spectral selection and successive approximation, sampling factors 1-4 in
// every component, restart markers, and tables between scans. Greyscale,
// YCbCr, RGB (Adobe transform 0, or components named R, G, B), CMYK (with or
// without Adobe's inverted values) and YCCK are drawn as RGB. The picture is
// drawn shrunk to fit and centred, with a 5-bit inverse DCT and a two-digit
// colour conversion, so it is close to an exact decode but not equal to it.
//
// Two paths: a file whose first scan interleaves one or three YCbCr
// components with factors 1-2 (the baseline files of most cameras) is drawn
// MCU by MCU straight from its first scan, without allocating. Every other
// file is decoded scan by scan into one coefficient store per picture, made
// once and freed at the end, and drawn when its scans are done (or MCU by
// MCU, when its first scan holds every component). A store is at most 1 GiB:
// a larger picture keeps only the blocks that hold pixels the window shows,
// and one that would need more even so is shown as a message.
//
// Lossless, hierarchical and 12-bit files, and files of two components,
// are not decoded: a one-line message ("Lossless JPEG files
// are not shown") is drawn in place of the picture.
//
// Bad input never stops the program: values beyond the decoder's tables are
// limited to them (on the first-scan path) or make a scan or the file be
// passed over (a frame that makes no sense is shown as "This JPEG file is
// damaged"), codes that match nothing decode as harmless values, a file cut
// short draws what arrived, and a file that cannot be opened draws nothing.
#pragma once

#include <cstdint>

struct JpegPlainStages;

// The ways the JPEG programs differ inside DrawJpegFile, and the hook tests
// use to check the fast paths against the plain ones.
struct JpegDrawOptions {
  // true: comment bytes are drawn unchanged; false: a byte below 32 or above
  // 122 is drawn as a space.
  bool keepCommentBytes = true;
  // Called with waitContext after the file is closed, as the last step of
  // DrawJpegFile; null when the program waits in its own main loop.
  void (*pictureWaitLoop)(void* context) = nullptr;
  void* waitContext = nullptr;
  // Decode with these plain procedures instead of the fast ones, which give
  // the same pixels and window calls. Only tests hand them in: the programs
  // do not carry them.
  const JpegPlainStages* plainStages = nullptr;
  // With a second core, the fast paths decode ahead on it. Set: as far as it
  // is available; the drawing decodes MCUs itself until the helper thread is
  // awake (which may take milliseconds), and hands the decoding over only
  // when the two cores pass data quickly (where they are far apart, the
  // waits cost more than the second core gives). Unset: the helper decodes
  // every MCU, waited for (the same work on every run, as the tests of the
  // hand-over want).
  bool helperWhenAvailable = false;
};

// Draws the picture of the named file (only its first 255 characters are
// used) fitted and centred on the drawing page, currentPage, and its comment
// on the comment page, 1 - currentPage; the drawing page is currentPage again
// at the end. Reports nothing.
void DrawJpegFile(const char* fileName, int16_t currentPage, const JpegDrawOptions& options);
