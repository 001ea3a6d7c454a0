// The kinds of JPEG file: which path draws a file, the kinds shown as a
// message instead of a picture, and a picture's layout on the path of every
// scan.
#pragma once

#include "jpeg/jpeg_state.h"

// The messages drawn in place of a picture.
extern const char* const kDamagedFileMessage;
extern const char* const kTooLargeMessage;

// Whether the first-scan path draws the file right, from what the marker loop
// read (`scanHeaderRead`: it ended at the first scan header): a Huffman-coded
// sequential frame of 8-bit samples, one component, or three YCbCr ones with
// factors 1-2 of which the first has the largest, and a first scan that holds
// every component in frame order. Also a file without a frame header, whose
// scan the first-scan path passes over as it always has.
bool DrawsAsFirstScan(const JpegDecoderState& state, bool scanHeaderRead);

// The colours of the frame's components: from the JFIF and Adobe segments,
// else from the component identifiers ('R', 'G', 'B').
JpegColourSpace ColourSpaceOf(const JpegDecoderState& state);

// The message for a frame whose kind is not decoded (lossless, hierarchical,
// other than 8-bit samples, two components) or whose values
// make no sense; null for every other frame.
const char* UnshownKindMessage(const JpegDecoderState& state);

// A one-line message on the drawing page, in the window's current text
// font, anchor and colour.
void DrawJpegMessage(const char* message);

// state.picture's layout from a frame that UnshownKindMessage passes: coding,
// colours, factors, MCUs and block grids, and the progress of every
// coefficient set to none.
void LayOutPicture(JpegDecoderState& state);
