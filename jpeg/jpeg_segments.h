// The marker loop and the segments it reads before the scan: frame header,
// quantisation tables, scan header, restart interval, comment, arithmetic
// conditioning, and the JFIF and Adobe segments that tell the colours.
// Huffman tables are read by BuildHuffmanTable (jpeg_huffman.h).
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// Reads segments up to the first scan header, the end-of-image marker, the
// end of the file or a waiting key. Returns the marker it ended at (kSos or
// kEoi), 0 for the others.
uint8_t RunMarkerLoop(JpegDecoderState& state);
// One segment of this length (the length field included) with the marker;
// the caller moves on to the next by the length, wherever this stopped.
void ReadJpegSegment(JpegDecoderState& state, uint8_t marker, int32_t length);
void ReadFrameHeader(JpegDecoderState& state, uint8_t marker);
// One table of a DQT segment.
void ReadQuantTable(JpegStream& stream, JpegTables& tables);
void ReadScanHeader(JpegDecoderState& state);
// One table's conditioning of a DAC segment.
void ReadArithmeticConditioning(JpegStream& stream, JpegTables& tables);
// An APP0 or APP14 segment: whether it is JFIF's, or Adobe's and its
// transform.
void ReadColourMarker(JpegDecoderState& state, uint8_t marker, int32_t length);
// A comment segment of this length (the length field included), drawn on the
// comment page.
void DrawJpegComment(JpegDecoderState& state, int32_t length);
