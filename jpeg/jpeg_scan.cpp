// The scan loop: the MCU shape, the fast paths' tables, and MCU after MCU
// from left to right and top to bottom, with restarts and the key check.
#include "jpeg/jpeg_scan.h"

#include "jpeg/jpeg_draw.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_stream.h"
#include "window/graph_window.h"

namespace {

// A scan of one component is not interleaved: its MCU is one block, whatever
// the component's sampling factors.
void SetMcuShape(JpegDecoderState& state) {
  JpegScan& scan = state.scan;
  for (int k = 1; k <= 3; ++k) {
    const bool single = scan.componentCount == 1;
    scan.mcuBlocksH[k] = single ? 1 : state.frame.components[k].h;
    scan.mcuBlocksV[k] = single ? 1 : state.frame.components[k].v;
  }
}

void PrepareFastPaths(JpegDecoderState& state) {
  BuildHuffmanLookups(state.tables);
  BuildReconstructionTables(state.tables, state.fast);
  PrepareFastDrawing(state);
}

// Entropy decoding hands each block's coefficients to reconstruction in
// blockCoefficients, one block at a time. A store of the coefficients of
// every block, for files whose blocks take several scans, would sit between
// the two.
void DecodeMcu(JpegDecoderState& state) {
  const JpegScan& scan = state.scan;
  BlockCoefficients& coefficients = state.mcu.blockCoefficients;
  for (int k = 1; k <= scan.componentCount; ++k)
    for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb) {
        DecodeBlock(state, k, coefficients);
        if (state.plainPaths)
          ReconstructBlock(state, coefficients, k, hb, vb);
        else
          ReconstructBlockFast(state, coefficients, k, hb, vb);
      }
}

}  // namespace

void DecodeScan(JpegDecoderState& state) {
  JpegScan& scan = state.scan;
  const JpegFrame& frame = state.frame;
  const bool fast = !state.plainPaths;
  // A scan has at most three components (there are three DC predictors).
  // The frame's count stands when no scan header came (the image ended
  // first, and data follows); a fourth frame component is not decoded.
  if (scan.componentCount > 3) scan.componentCount = 3;
  SetMcuShape(state);
  if (fast) PrepareFastPaths(state);
  state.stream.pastEnd = false;
  scan.mcusSinceRestart = 0;
  const int32_t mcuWidth = 8 * scan.mcuBlocksH[1];
  const int32_t mcuHeight = 8 * scan.mcuBlocksV[1];
  // Both loops test at their end, so one MCU is decoded even for an empty
  // picture. Once the data has run out (a read found the end of the file),
  // nothing more can come of it and the scan ends after the MCU under way.
  int32_t mcuY = 0;
  for (;;) {
    if (fast) PlanRowsRead(state, mcuY);
    int32_t mcuX = 0;
    for (;;) {
      if (fast) PlanColumnsRead(state, mcuX);
      DecodeMcu(state);
      DrawMcu(state, mcuX, mcuY);
      // The encoder pads the data to a byte boundary before each restart marker.
      if (scan.restartInterval != 0 && ++scan.mcusSinceRestart == scan.restartInterval) {
        DropRemainingBits(state.stream);
        scan.mcusSinceRestart = 0;
      }
      mcuX += mcuWidth;
      if (mcuX >= frame.frameWidth || state.stream.pastEnd || KeyWaiting()) break;
    }
    mcuY += mcuHeight;
    if (mcuY >= frame.frameHeight || state.stream.pastEnd || KeyWaiting()) break;
  }
}
