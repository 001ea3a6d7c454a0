// DrawJpegFile: the order of the whole procedure, from the tables built at
// the start to the picture wait loop.
#include "jpeg/jpeg_decoder.h"

#include <cstring>

#include "jpeg/jpeg_every_scan.h"
#include "jpeg/jpeg_every_store.h"
#include "jpeg/jpeg_first_helper.h"
#include "jpeg/jpeg_first_scan.h"
#include "jpeg/jpeg_kinds.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_segments.h"
#include "jpeg/jpeg_state.h"
#include "jpeg/jpeg_stream.h"

void StartJpegState(JpegDecoderState& state, bool zeroed) {
  if (!zeroed) std::memset(&state, 0, sizeof state);
  state.stream.file = -1;
  state.storeBound = kJpegStoreBound;
  state.helperLateFrom = -1;
  for (JpegComponent& component : state.frame.components) component = {0, 0x11, 0};
  for (JpegLimitedComponent& component : state.frame.limited) component = {1, 1, 0};
  for (uint16_t& rows : state.placement.rowsRead) rows = 0xFFFF;
  state.placement.column = &kEveryColumnRead;
  // Arithmetic-coded scans without a DAC segment use these.
  for (uint8_t& upper : state.tables.arithmeticDcUpper) upper = 1;
  for (uint8_t& split : state.tables.arithmeticAcSplit) split = 5;
}

void DrawJpegFile(const char* fileName, int16_t currentPage, const JpegDrawOptions& options) {
  // About 810 KiB, most of it the placement tables: kept off the stack and
  // made once. The programs draw one picture at a time, on one thread. It
  // starts zeroed; zeroing it again for the first picture would only touch
  // pages that the picture may never use.
  static JpegDecoderState state;
  static bool used = false;
  StartJpegState(state, !used);
  used = true;
  state.currentPage = currentPage;
  state.keepCommentBytes = options.keepCommentBytes;
  state.plain = options.plainStages;
  state.helperFrom = options.helperWhenAvailable ? -1 : 0;
  if (!state.plain) PrepareJpegHelper();
  BuildBasisTable(state.tables);
  BuildZigzagPosition(state.tables);
  if (OpenJpegFile(state.stream, fileName)) {
    const bool scanHeaderRead = RunMarkerLoop(state) == kSos;
    // Once the frame and the first scan header are known: the files that the
    // first scan draws right go the first-scan path, MCU by MCU without
    // allocating; every other kind goes the path of every scan.
    if (DrawsAsFirstScan(state, scanHeaderRead)) {
      for (int32_t& predictor : state.scan.dcPredictor) predictor = 0;
      // A file that ends with its headers has no data to decode, and a scan
      // without components nothing to draw.
      if (!AtJpegFileEnd(state.stream) && state.scan.componentCount > 0) DecodeScan(state);
    } else {
      DecodeEveryScan(state, scanHeaderRead);
    }
    CloseJpegFile(state.stream);
  }
  if (options.pictureWaitLoop) options.pictureWaitLoop(options.waitContext);
}
