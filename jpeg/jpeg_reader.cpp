// The byte reader, the marker loop with its segment handlers, the comment
// page, the fit-to-window mapping and DrawJpegFile itself.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/open_file.h"
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_internal.h"
#include "jpeg/jpeg_markers.h"
#include "window/graph_window.h"

namespace {

// Sampling factors outside 1-2 are taken as the nearest of the two, so that an
// MCU never outgrows McuBuffer.
uint8_t LimitFactor(int factor) {
  return static_cast<uint8_t>(std::clamp(factor, 1, 2));
}

}  // namespace

// --- State and file -----------------------------------------------------------

void StartJpegState(JpegDecoderState& state) {
  std::memset(&state, 0, sizeof state);
  state.file = -1;
  for (JpegComponent& component : state.components) component = {1, 1, 0};
  for (uint16_t& rows : state.rowsRead) rows = 0xFFFF;
  for (uint16_t& columns : state.columnsRead) columns = 0xFFFF;
}

bool OpenJpegFile(JpegDecoderState& state, const char* fileName) {
  state.file = OpenFileByName(fileName);
  state.bufferStart = 0;
  state.bufferLength = 0;
  state.bufferIndex = 0;
  state.pastEnd = false;
  return state.file >= 0;
}

void CloseJpegFile(JpegDecoderState& state) {
  if (state.file >= 0) close(state.file);
  state.file = -1;
}

bool RefillJpegBuffer(JpegDecoderState& state) {
  if (state.file < 0) return false;
  state.bufferStart += state.bufferLength;
  state.bufferIndex = 0;
  state.bufferLength = 0;
  ssize_t count;
  do {
    count = pread(state.file, state.readBuffer, kJpegReadBufferSize, state.bufferStart);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return false;
  state.bufferLength = static_cast<int32_t>(count);
  return true;
}

int64_t JpegFilePosition(const JpegDecoderState& state) {
  return state.bufferStart + state.bufferIndex;
}

void SeekJpegFile(JpegDecoderState& state, int64_t position) {
  if (position >= state.bufferStart && position <= state.bufferStart + state.bufferLength) {
    state.bufferIndex = static_cast<int32_t>(position - state.bufferStart);
    return;
  }
  state.bufferStart = position;
  state.bufferLength = 0;
  state.bufferIndex = 0;
}

bool AtJpegFileEnd(JpegDecoderState& state) {
  return state.bufferIndex >= state.bufferLength && !RefillJpegBuffer(state);
}

// --- Markers and segments -------------------------------------------------------

void ReadFrameHeader(JpegDecoderState& state) {
  ReadJpegByte(state);  // sample precision: every file is decoded as 8-bit
  state.frameHeight = ReadJpegWord(state);
  state.frameWidth = ReadJpegWord(state);
  // Components beyond the fourth have no room; the segment skip passes them.
  state.componentCount = std::min<uint8_t>(ReadJpegByte(state), 4);
  for (int k = 1; k <= state.componentCount; ++k) {
    ReadJpegByte(state);  // component identifier: components are taken in order
    const uint8_t sampling = ReadJpegByte(state);
    state.components[k].h = LimitFactor(sampling >> 4);
    state.components[k].v = LimitFactor(sampling & 15);
    state.components[k].quantTable = ReadJpegByte(state) & 3;
  }
}

// Extended precision matters here: with double arithmetic some columns of
// common picture sizes (column 700 of an 800x600 picture) land one pixel over.
void ComputeFitToWindow(JpegDecoderState& state) {
  const long double maxX = GraphMaxX();
  const long double maxY = GraphMaxY();
  const long double width = state.frameWidth;
  const long double height = state.frameHeight;
  const long double scaleX = width > maxX ? maxX / width : 1.0L;
  const long double scaleY = height > maxY ? maxY / height : 1.0L;
  state.drawScale = static_cast<double>(std::min(scaleX, scaleY));
  state.drawOffsetX = static_cast<double>((maxX - width * state.drawScale) / 2);
  state.drawOffsetY = static_cast<double>((maxY - height * state.drawScale) / 2);
}

int16_t PlaceColumn(const JpegDecoderState& state, int32_t x) {
  const long double position = static_cast<long double>(x) * state.drawScale + state.drawOffsetX;
  return static_cast<int16_t>(static_cast<int64_t>(position));
}

int16_t PlaceRow(const JpegDecoderState& state, int32_t y) {
  const long double position = static_cast<long double>(y) * state.drawScale + state.drawOffsetY;
  return static_cast<int16_t>(static_cast<int64_t>(position));
}

void ReadQuantTable(JpegDecoderState& state) {
  const uint8_t pt = ReadJpegByte(state);
  const int table = pt & 15;
  for (int k = 0; k < 64; ++k) {
    const uint16_t value = (pt >> 4) == 0 ? ReadJpegByte(state) : ReadJpegWord(state);
    // A table number above 3 has no table: its values are read and dropped.
    if (table <= 3) state.quantTables[table][k] = value;
  }
}

void ReadScanHeader(JpegDecoderState& state) {
  // There are three DC predictors; further scan components are not decoded.
  state.componentCount = std::min<uint8_t>(ReadJpegByte(state), 3);
  for (int k = 1; k <= state.componentCount; ++k) {
    ReadJpegByte(state);  // component selector: scan component k is frame component k
    const uint8_t tables = ReadJpegByte(state);
    state.dcTableOf[k] = (tables >> 4) & 3;
    state.acTableOf[k] = tables & 3;
  }
}

void DrawJpegComment(JpegDecoderState& state, int32_t length) {
  SetDrawPage(1 - state.currentPage);
  ClearGraphWindow();
  const int32_t columns = std::max(GraphMaxX() / 8, 1);
  for (int32_t i = 0; i <= length - 3; ++i) {
    uint8_t c = ReadJpegByte(state);
    if (state.pastEnd) break;  // only the bytes the file holds are drawn
    if (!state.keepCommentBytes && (c < 32 || c > 122)) c = ' ';
    const char text[2] = {static_cast<char>(c), 0};
    DrawText(static_cast<int16_t>(i % columns * 8), static_cast<int16_t>(i / columns * 12 + 20),
             text);
  }
  SetDrawPage(state.currentPage);
}

namespace {

void HandleSegment(JpegDecoderState& state, uint8_t marker, int32_t length) {
  if (IsFrameHeader(marker)) {
    ReadFrameHeader(state);
    ComputeFitToWindow(state);
  } else if (marker == kDht) {
    // At least one table, even in a segment without payload.
    do BuildHuffmanTable(state);
    while (state.segmentBytesRead < length - 2 && !state.pastEnd);
  } else if (marker == kDqt) {
    do ReadQuantTable(state);
    while (state.segmentBytesRead < length - 2 && !state.pastEnd);
  } else if (marker == kSos) {
    ReadScanHeader(state);
  } else if (marker == kDri) {
    state.restartInterval = ReadJpegWord(state);
  } else if (marker == kCom) {
    DrawJpegComment(state, length);
  }
  // Every other segment is passed over by its length.
}

}  // namespace

void RunMarkerLoop(JpegDecoderState& state) {
  for (;;) {
    // Only the second byte of the pair counts, so 0x00 0xD8 starts an image too.
    const uint8_t marker = ReadJpegWord(state) & 0xFF;
    const int64_t segmentStart = JpegFilePosition(state);
    // Every other marker is taken to carry a length, also those that carry
    // none in the format (TEM and the restart markers).
    if (marker != kSoi && marker != kEoi) {
      // A length below 2 would point back into the length field; taking it as
      // 2 keeps the loop moving through the file.
      const int32_t length = std::max<int32_t>(ReadJpegWord(state), 2);
      state.segmentBytesRead = 0;
      state.pastEnd = false;
      HandleSegment(state, marker, length);
      SeekJpegFile(state, segmentStart + length);
    }
    if (marker == kEoi || marker == kSos) return;
    if (AtJpegFileEnd(state)) return;
    if (KeyWaiting()) return;
  }
}

// --- The whole procedure -----------------------------------------------------------

void DrawJpegFile(const char* fileName, int16_t currentPage, const JpegDrawOptions& options) {
  // About 545 KiB, most of it the placement tables: kept off the stack and
  // made once. The programs draw one picture at a time, on one thread.
  static JpegDecoderState state;
  StartJpegState(state);
  state.currentPage = currentPage;
  state.keepCommentBytes = options.keepCommentBytes;
  state.plainPaths = options.plainPaths;
  BuildBasisTable(state);
  BuildZigzagPosition(state);
  if (OpenJpegFile(state, fileName)) {
    RunMarkerLoop(state);
    for (int32_t& predictor : state.dcPredictor) predictor = 0;
    // A file that ends with its headers has no data to decode, and a scan
    // without components nothing to draw.
    if (!AtJpegFileEnd(state) && state.componentCount > 0) DecodeScan(state);
    CloseJpegFile(state);
  }
  if (options.pictureWaitLoop) options.pictureWaitLoop();
}
