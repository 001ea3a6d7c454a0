// The marker loop and the segments it reads before the scan.
#include "jpeg/jpeg_segments.h"

#include <algorithm>

#include "jpeg/jpeg_draw.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_stream.h"
#include "window/graph_window.h"

namespace {

// Sampling factors outside 1-2 are taken as the nearest of the two, so that an
// MCU never outgrows McuBuffer.
uint8_t LimitFactor(int factor) {
  return static_cast<uint8_t>(std::clamp(factor, 1, 2));
}

}  // namespace

void ReadFrameHeader(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  JpegFrame& frame = state.frame;
  ReadJpegByte(stream);  // sample precision: every file is decoded as 8-bit
  frame.frameHeight = ReadJpegWord(stream);
  frame.frameWidth = ReadJpegWord(stream);
  // Components beyond the fourth have no room; the segment skip passes them.
  frame.componentCount = std::min<uint8_t>(ReadJpegByte(stream), 4);
  for (int k = 1; k <= frame.componentCount; ++k) {
    ReadJpegByte(stream);  // component identifier: components are taken in order
    const uint8_t sampling = ReadJpegByte(stream);
    frame.components[k].h = LimitFactor(sampling >> 4);
    frame.components[k].v = LimitFactor(sampling & 15);
    frame.components[k].quantTable = ReadJpegByte(stream) & 3;
  }
  // Until a scan header says otherwise, the scan is of every frame component:
  // a file whose image ends before its scan header still has its data decoded.
  state.scan.componentCount = frame.componentCount;
}

void ReadQuantTable(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  const uint8_t pt = ReadJpegByte(stream);
  const int table = pt & 15;
  for (int k = 0; k < 64; ++k) {
    const uint16_t value = (pt >> 4) == 0 ? ReadJpegByte(stream) : ReadJpegWord(stream);
    // A table number above 3 has no table: its values are read and dropped.
    if (table <= 3) state.tables.quantTables[table][k] = value;
  }
}

void ReadScanHeader(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  JpegScan& scan = state.scan;
  // There are three DC predictors; further scan components are not decoded.
  scan.componentCount = std::min<uint8_t>(ReadJpegByte(stream), 3);
  for (int k = 1; k <= scan.componentCount; ++k) {
    ReadJpegByte(stream);  // component selector: scan component k is frame component k
    const uint8_t tables = ReadJpegByte(stream);
    scan.dcTableOf[k] = (tables >> 4) & 3;
    scan.acTableOf[k] = tables & 3;
  }
}

void DrawJpegComment(JpegDecoderState& state, int32_t length) {
  SetDrawPage(1 - state.currentPage);
  ClearGraphWindow();
  const int32_t columns = std::max(GraphMaxX() / 8, 1);
  for (int32_t i = 0; i <= length - 3; ++i) {
    uint8_t c = ReadJpegByte(state.stream);
    if (state.stream.pastEnd) break;  // only the bytes the file holds are drawn
    if (!state.keepCommentBytes && (c < 32 || c > 122)) c = ' ';
    const char text[2] = {static_cast<char>(c), 0};
    DrawText(static_cast<int16_t>(i % columns * 8), static_cast<int16_t>(i / columns * 12 + 20),
             text);
  }
  SetDrawPage(state.currentPage);
}

namespace {

void HandleSegment(JpegDecoderState& state, uint8_t marker, int32_t length) {
  const JpegStream& stream = state.stream;
  if (IsFrameHeader(marker)) {
    ReadFrameHeader(state);
    ComputeFitToWindow(state.frame, state.placement);
  } else if (marker == kDht) {
    // At least one table, even in a segment without payload.
    do BuildHuffmanTable(state);
    while (stream.segmentBytesRead < length - 2 && !stream.pastEnd);
  } else if (marker == kDqt) {
    do ReadQuantTable(state);
    while (stream.segmentBytesRead < length - 2 && !stream.pastEnd);
  } else if (marker == kSos) {
    ReadScanHeader(state);
  } else if (marker == kDri) {
    state.scan.restartInterval = ReadJpegWord(state.stream);
  } else if (marker == kCom) {
    DrawJpegComment(state, length);
  }
  // Every other segment is passed over by its length.
}

}  // namespace

void RunMarkerLoop(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  for (;;) {
    // Only the second byte of the pair counts, so 0x00 0xD8 starts an image too.
    const uint8_t marker = ReadJpegWord(stream) & 0xFF;
    const int64_t segmentStart = JpegFilePosition(stream);
    // Every other marker is taken to carry a length, also those that carry
    // none in the format (TEM and the restart markers).
    if (marker != kSoi && marker != kEoi) {
      // A length below 2 would point back into the length field; taking it as
      // 2 keeps the loop moving through the file.
      const int32_t length = std::max<int32_t>(ReadJpegWord(stream), 2);
      stream.segmentBytesRead = 0;
      stream.pastEnd = false;
      HandleSegment(state, marker, length);
      SeekJpegFile(stream, segmentStart + length);
    }
    if (marker == kEoi || marker == kSos) return;
    if (AtJpegFileEnd(stream)) return;
    if (KeyWaiting()) return;
  }
}
