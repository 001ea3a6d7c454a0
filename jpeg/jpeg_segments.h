// The marker loop and the segments it reads before the scan: frame header,
// quantisation tables, scan header, restart interval and comment. Huffman
// tables are read by BuildHuffmanTable (jpeg_huffman.h).
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// Reads segments up to the first scan header, the end-of-image marker, the
// end of the file or a waiting key.
void RunMarkerLoop(JpegDecoderState& state);
void ReadFrameHeader(JpegDecoderState& state);
// One table of a DQT segment.
void ReadQuantTable(JpegDecoderState& state);
void ReadScanHeader(JpegDecoderState& state);
// A comment segment of this length (the length field included), drawn on the
// comment page.
void DrawJpegComment(JpegDecoderState& state, int32_t length);
