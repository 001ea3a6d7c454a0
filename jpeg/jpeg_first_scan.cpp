// The scan loop of the first-scan path: the MCU shape, the fast paths'
// tables, and MCU after MCU from left to right and top to bottom, decoded
// here or by the helper, with restarts and the key check.
#include "jpeg/jpeg_first_scan.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <thread>

#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_first_entropy.h"
#include "jpeg/jpeg_first_helper.h"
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
    scan.mcuBlocksH[k] = single ? 1 : state.frame.limited[k].h;
    scan.mcuBlocksV[k] = single ? 1 : state.frame.limited[k].v;
  }
}

void PrepareFastPaths(JpegDecoderState& state) {
  // The look-ups of the tables that the scan's components use, each once.
  const JpegScan& scan = state.scan;
  JpegTables& tables = state.tables;
  for (unsigned left = TablesOfScan(scan); left != 0; left &= left - 1) {
    const int tableClass = std::countr_zero(left) / 4;
    const int table = std::countr_zero(left) % 4;
    BuildHuffmanLookup(tables.huffmanTables[tableClass][table],
                       tables.huffmanLookups[tableClass][table]);
  }
  BuildReconstructionTables(state.tables, state.fast);
  PrepareFastDrawing(state);
}

// Entropy decoding hands each block's coefficients to reconstruction in
// blockCoefficients, one block at a time. The fast decoding reads through
// `view` (see BlockBits), which goes on to the next MCU.
void DecodeMcu(JpegDecoderState& state, BlockBits& view) {
  JpegScan& scan = state.scan;
  const JpegPlacement& placement = state.placement;
  BlockCoefficients& coefficients = state.mcu.blockCoefficients;
  for (int k = 1; k <= scan.componentCount; ++k) {
    const uint16_t* quant = state.tables.quantTables[state.frame.limited[k].quantTable];
    for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb) {
        if (state.plain) {
          state.plain->decodeBlock(state.stream, scan, state.tables, k, coefficients);
          state.plain->reconstructBlock(state.tables, quant, coefficients, k, hb, vb,
                                        state.mcu.McuBuffer);
        } else {
          const bool onlyDc = DecodeBlockInView(state.stream, scan, state.tables.huffmanLookups, k,
                                                coefficients, view);
          ReconstructBlockFast(
              state.fast, quant, coefficients, onlyDc,
              BlockOfMcu(placement.rowsRead, placement.column->columnsRead, k, hb, vb),
              state.mcu.McuBuffer);
        }
      }
  }
}

// The trial of the helper, where it is used as far as it is available: the
// MCUs of a stretch decoded with it, then as many alone, timed, and the
// quicker way for the rest of the scan. The helper's own cost depends on the
// machine (how near its core is, what else runs there) and on the picture
// (how much of the work is entropy decoding), which no guess at the start
// knows: a quarter of the time saved on photos with cores near, nothing or
// worse on a picture of few colours with cores apart.
struct HelperTrial {
  enum Stage { kBefore, kWarming, kWithHelper, kLeaving, kAlone, kOver } stage = kBefore;
  int32_t end = 0;  // the MCU that ends the stage's stretch
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration withHelper{};
};

// The helper stays when it made the stretch at least this much quicker: it
// costs a second core's time.
constexpr int kHelperPaysPercent = 90;

}  // namespace

void DecodeScan(JpegDecoderState& state) {
  JpegScan& scan = state.scan;
  const JpegFrame& frame = state.frame;
  const bool fast = !state.plain;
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
  // Both loops below run at least once.
  const int32_t columns = std::max<int32_t>(1, (frame.frameWidth + mcuWidth - 1) / mcuWidth);
  const int32_t rows = std::max<int32_t>(1, (frame.frameHeight + mcuHeight - 1) / mcuHeight);
  // With a second core the helper decodes ahead, once it is awake: from the
  // first MCU that finds it awake, where it is near, or from helperFrom.
  JpegEntropyHelper helper;
  bool helperAwaited = fast && HelperDecodes(scan, columns, rows) &&
                       helper.Start(state, columns, rows, state.helperFrom >= 0);
  bool joined = false;
  // Tests that choose the MCU the helper starts from have no trial, unless
  // they set its length.
  HelperTrial trial;
  if (state.helperFrom >= 0 && state.helperTrialMcus == 0) trial.stage = HelperTrial::kOver;
  bool whenAwake = state.helperFrom < 0;
  const int32_t trialMcus =
      state.helperTrialMcus > 0 ? state.helperTrialMcus : std::max(columns * rows / 16, 64);
  BlockBits view;
  int mcu = 0;
  bool pastEnd = false;
  // Both loops test at their end, so one MCU is decoded even for an empty
  // picture. Once the data has run out (a read found the end of the file),
  // nothing more can come of it and the scan ends after the MCU under way.
  int32_t mcuY = 0;
  for (;;) {
    if (fast) PlanRowsRead(state, mcuY);
    int32_t mcuX = 0;
    for (int32_t column = 0;; ++column) {
      if (fast) PlanColumnsRead(state, column);
      if (helperAwaited && (whenAwake ? helper.Awake() : mcu == state.helperFrom)) {
        if (!whenAwake) helper.WaitAwake();
        helperAwaited = false;
        joined = helper.Join(state, view, mcu, state.helperFrom >= 0);
        if (joined && trial.stage == HelperTrial::kBefore) {
          // Not timed at first: the helper's core starts with none of the
          // scan's tables at hand, and often slowed down while it was idle.
          trial.stage = HelperTrial::kWarming;
          trial.end = mcu + trialMcus / 2;
        }
      }
      if (joined && trial.stage == HelperTrial::kWarming && mcu == trial.end) {
        trial.stage = HelperTrial::kWithHelper;
        trial.end = mcu + trialMcus;
        trial.start = std::chrono::steady_clock::now();
      }
      if (joined && trial.stage == HelperTrial::kWithHelper && mcu == trial.end) {
        trial.withHelper = std::chrono::steady_clock::now() - trial.start;
        trial.stage = HelperTrial::kLeaving;
        helper.Leave();
      }
      if (joined && state.drawingPausesEvery > 0 && mcu % state.drawingPausesEvery == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // A helper that falls behind gives the stream back: the drawing goes on
      // alone from this MCU.
      if (joined && !helper.TakeMcu(state, mcu, &pastEnd)) {
        joined = false;
        if (trial.stage == HelperTrial::kLeaving) {
          trial.stage = HelperTrial::kAlone;
          trial.end = mcu + trialMcus;
          trial.start = std::chrono::steady_clock::now();
        } else {
          // Late, on a busy machine: alone for the rest of the scan.
          trial.stage = HelperTrial::kOver;
        }
      }
      if (trial.stage == HelperTrial::kAlone && mcu == trial.end) {
        const auto alone = std::chrono::steady_clock::now() - trial.start;
        trial.stage = HelperTrial::kOver;
        const bool pays = state.helperTrialVerdict == kHelperTrialMeasured
                              ? trial.withHelper * 100 < alone * kHelperPaysPercent
                              : state.helperTrialVerdict == kHelperAfterTrial;
        // The helper is done with its stretch by now, unless it has no core;
        // it takes over again once it is awake.
        helperAwaited = pays && helper.Start(state, columns, rows, false);
        whenAwake = true;
      }
      if (!joined) {
        DecodeMcu(state, view);
        CountRestartInterval(state.stream, scan, view);
        pastEnd = state.stream.pastEnd;
      }
      DrawMcu(state, mcuX, mcuY);
      ++mcu;
      mcuX += mcuWidth;
      if (mcuX >= frame.frameWidth || pastEnd || KeyWaiting(KeyPoll::kAtWork)) break;
    }
    mcuY += mcuHeight;
    if (mcuY >= frame.frameHeight || pastEnd || KeyWaiting(KeyPoll::kAtWork)) break;
  }
  if (joined) {
    helper.End();
  } else {
    TakeBlockBits(state.stream, view);
    if (helperAwaited) helper.GiveUp();
  }
}
