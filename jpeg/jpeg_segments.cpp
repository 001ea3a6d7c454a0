// The marker loop and the segments it reads before the scan.
#include "jpeg/jpeg_segments.h"

#include <algorithm>

#include "jpeg/jpeg_exif.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_placement.h"
#include "jpeg/jpeg_stream.h"
#include "window/graph_window.h"

namespace {

// Sampling factors outside 1-2 are taken as the nearest of the two, so that an
// MCU never outgrows McuBuffer.
uint8_t LimitFactor(int factor) {
  return static_cast<uint8_t>(std::clamp(factor, 1, 2));
}

}  // namespace

void ReadFrameHeader(JpegDecoderState& state, uint8_t marker) {
  JpegStream& stream = state.stream;
  JpegFrame& frame = state.frame;
  frame.frameKind = marker;
  frame.precision = ReadJpegByte(stream);
  frame.frameHeight = ReadJpegWord(stream);
  frame.frameWidth = ReadJpegWord(stream);
  // Components beyond the fourth have no room; the segment skip passes them.
  frame.declaredComponents = ReadJpegByte(stream);
  frame.componentCount = std::min<uint8_t>(frame.declaredComponents, 4);
  for (int k = 1; k <= frame.componentCount; ++k) {
    JpegComponent& component = frame.components[k];
    component.id = ReadJpegByte(stream);
    component.sampling = ReadJpegByte(stream);
    component.quantTableNumber = ReadJpegByte(stream);
    // The first-scan path takes components in order and needs factors that
    // fit its MCU.
    frame.limited[k] = {LimitFactor(component.sampling >> 4), LimitFactor(component.sampling & 15),
                        static_cast<uint8_t>(component.quantTableNumber & 3)};
  }
  // Until a scan header says otherwise, the scan is of every frame component:
  // a file whose image ends before its scan header still has its data decoded.
  state.scan.componentCount = frame.componentCount;
}

void ReadQuantTable(JpegStream& stream, JpegTables& tables) {
  const uint8_t pt = ReadJpegByte(stream);
  const int table = pt & 15;
  for (int k = 0; k < 64; ++k) {
    const uint16_t value = (pt >> 4) == 0 ? ReadJpegByte(stream) : ReadJpegWord(stream);
    // A table number above 3 has no table: its values are read and dropped.
    if (table <= 3) tables.quantTables[table][k] = value;
  }
}

void ReadScanHeader(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  JpegScan& scan = state.scan;
  JpegScanHeader& header = scan.header;
  header.componentCount = ReadJpegByte(stream);
  for (int k = 1; k <= header.componentCount; ++k) {
    const uint8_t selector = ReadJpegByte(stream);
    const uint8_t tables = ReadJpegByte(stream);
    if (k <= 4) {
      header.selectors[k] = selector;
      header.tables[k] = tables;
    }
  }
  header.spectralStart = ReadJpegByte(stream);
  header.spectralEnd = ReadJpegByte(stream);
  header.approximation = ReadJpegByte(stream);
  // The first-scan path: there are three DC predictors, so further scan
  // components are not decoded, and scan component k is frame component k.
  scan.componentCount = std::min<uint8_t>(header.componentCount, 3);
  for (int k = 1; k <= scan.componentCount; ++k) {
    scan.dcTableOf[k] = (header.tables[k] >> 4) & 3;
    scan.acTableOf[k] = header.tables[k] & 3;
  }
}

void ReadArithmeticConditioning(JpegStream& stream, JpegTables& tables) {
  const uint8_t classAndTable = ReadJpegByte(stream);
  const uint8_t value = ReadJpegByte(stream);
  const int table = classAndTable & 15;
  if (table > 3) return;
  if (classAndTable >> 4 == 0) {
    tables.arithmeticDcLower[table] = value & 15;
    tables.arithmeticDcUpper[table] = value >> 4;
  } else {
    tables.arithmeticAcSplit[table] = value;
  }
}

void ReadColourMarker(JpegDecoderState& state, uint8_t marker, int32_t length) {
  JpegStream& stream = state.stream;
  // APP0: "JFIF" and a zero byte. APP14: "Adobe", a version word, two flag
  // words and the transform byte.
  const bool jfif = marker == kApp0;
  const char* name = jfif ? "JFIF" : "Adobe";
  if (length - 2 < (jfif ? 5 : 12)) return;
  for (int i = 0; i < 5; ++i)
    if (ReadJpegByte(stream) != static_cast<uint8_t>(name[i])) return;
  if (jfif) {
    if (!stream.pastEnd) state.colourMarkers.jfif = true;
    return;
  }
  for (int i = 0; i < 6; ++i) ReadJpegByte(stream);
  const uint8_t transform = ReadJpegByte(stream);
  if (stream.pastEnd) return;
  state.colourMarkers.adobe = true;
  state.colourMarkers.adobeTransform = transform;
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

void ReadJpegSegment(JpegDecoderState& state, uint8_t marker, int32_t length) {
  const JpegStream& stream = state.stream;
  if (IsFrameHeader(marker)) {
    ReadFrameHeader(state, marker);
    ComputeFitToWindow(state.frame, state.placement);
  } else if (marker == kDht) {
    // At least one table, even in a segment without payload.
    do BuildHuffmanTable(state.stream, state.tables);
    while (stream.segmentBytesRead < length - 2 && !stream.pastEnd);
  } else if (marker == kDqt) {
    do ReadQuantTable(state.stream, state.tables);
    while (stream.segmentBytesRead < length - 2 && !stream.pastEnd);
  } else if (marker == kSos) {
    ReadScanHeader(state);
  } else if (marker == kDri) {
    state.scan.restartInterval = ReadJpegWord(state.stream);
  } else if (marker == kCom) {
    DrawJpegComment(state, length);
  } else if (marker == kDac) {
    do ReadArithmeticConditioning(state.stream, state.tables);
    while (stream.segmentBytesRead < length - 2 && !stream.pastEnd);
  } else if (marker == kApp0 || marker == kApp14) {
    ReadColourMarker(state, marker, length);
  }
  // Every other segment is passed over by its length.
}

uint8_t RunMarkerLoop(JpegDecoderState& state) {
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
      // The first Exif segment before the scan tells how the picture is
      // turned.
      if (marker == kApp1 && state.placement.orientation == 0)
        state.placement.orientation = ReadExifOrientation(stream, length);
      else
        ReadJpegSegment(state, marker, length);
      SeekJpegFile(stream, segmentStart + length);
    }
    if (marker == kEoi || marker == kSos) return marker;
    if (AtJpegFileEnd(stream)) return 0;
    if (KeyWaiting(KeyPoll::kAtWork)) return 0;
  }
}
