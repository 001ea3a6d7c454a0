// Entropy decoding on a second core for the first-scan path.
//
// With two cores or more, a helper thread decodes the blocks of the MCUs
// ahead while the program's thread reconstructs and draws them and looks for
// keys between them, as it does alone: the same pixels and the same window
// calls in the same order. A scan goes like this (DecodeScan): Start wakes
// the helper with the scan's tables; the drawing decodes MCUs itself until
// the helper is awake; Join then hands the stream over at the MCU under way,
// or keeps it when the helper is too far away; from there TakeMcu gives the
// drawing each MCU the helper decoded, and End stops the helper. GiveUp ends
// a scan that finished before the helper was awake. When the helper falls
// behind (a busy machine gives it no core for a while), TakeMcu takes the
// stream back where the helper last told of its progress, and the drawing goes
// on alone; Leave does the same at the drawing's choice (to time a stretch
// alone), and a later Start and Join take the helper again where it paid.
//
// Everything that crosses from one thread to the other is in JpegHelperJob
// (what the scan starts with, and the stream and scan at the hand-over) and
// in the ring of decoded MCUs; the helper works on its own copies, so that
// the two threads never write next to what the other reads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "jpeg/jpeg_first_entropy.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_state.h"

// What the helper decodes a scan with.
struct JpegHelperJob {
  // Set when the scan starts.
  int32_t columns;  // MCUs across and down the picture
  int32_t rows;
  JpegFrame frame;  // its size, and the quantisation table of each component
  uint16_t quantTables[4][64];
  HuffmanLookup lookups[2][4];
  // The helper may reconstruct blocks too and hand over their samples: with
  // the reconstruction's tables, for the pixels the drawing plots.
  bool handsSamples;
  JpegFastTables fast;
  JpegReadPlan reads;
  // Set at the hand-over: the MCU the helper starts from, and the stream (with
  // a file descriptor of the helper's own) and the scan from there on.
  int32_t firstMcu;
  JpegStream stream;
  JpegScan scan;
  // Tests: the helper is late from this MCU on (-1: never).
  int32_t lateFrom;
};

// Where the stream and the scan stand between two MCUs: what the drawing
// needs to go on decoding from there itself.
struct JpegScanPoint {
  int64_t position;  // in the file, of the next byte to read
  uint8_t currentByte;
  uint8_t bitPosition;
  bool pastEnd;
  uint16_t segmentBytesRead;
  uint16_t mcusSinceRestart;
  int32_t dcPredictor[4];
};

// Whether a scan of `columns` by `rows` MCUs goes through the helper: with a
// second core, for pictures of more than a few MCUs of at most
// kMostBlocksPerMcu blocks.
bool HelperDecodes(const JpegScan& scan, int32_t columns, int32_t rows);
// Makes the helper thread, when there is none yet and a second core to run
// it: while the file's headers are read, so that it is awake when the scan
// starts.
void PrepareJpegHelper();

// Tests: a helper made late (JpegDecoderState::helperLateFrom) stays late,
// for 10 seconds at most, while this is set.
extern std::atomic<bool> jpegHelperHeld;

// The blocks of one MCU of the first-scan path, at most four per component.
constexpr int kMostBlocksPerMcu = 12;

struct JpegHelperRing;

// The helper of the process (there is one thread) and its ring of decoded
// MCUs; every call comes from the drawing's thread.
class JpegEntropyHelper {
 public:
  JpegEntropyHelper();
  // Wakes the helper for the scan that `state` is about to decode, of
  // `columns` by `rows` MCUs: the job's tables are copied from it. The
  // drawing's tables, plans and samples are read from it again by TakeMcu.
  // The helper may still be on the last scan it decoded, when the drawing
  // took it back from a helper that had no core: with `wait`, Start waits
  // until it is done; else it returns false, and the drawing decodes this
  // scan alone.
  bool Start(const JpegDecoderState& state, int32_t columns, int32_t rows, bool wait);
  // Whether the helper is awake for the scan; WaitAwake waits until it is.
  bool Awake() const;
  void WaitAwake() const;
  // Hands the stream over from MCU `mcu` on, the bits of `view` taken first,
  // when `handOver` or, else, when the helper is near (quick round trips
  // between the cores). True when the helper decodes from there.
  bool Join(JpegDecoderState& state, BlockBits& view, int mcu, bool handOver);
  // MCU `mcu` from what the helper handed over, reconstructed into the
  // drawing's McuBuffer as far as the helper did not; *pastEnd tells whether
  // the data ran out in the MCU. False when the helper was late with it: the
  // drawing then has the stream and the scan back, as they stand before MCU
  // `mcu`, and decodes from there itself.
  bool TakeMcu(JpegDecoderState& state, int mcu, bool* pastEnd);
  // Stops the helper where it is, for the drawing to go on alone: TakeMcu
  // gives the MCUs the helper handed over so far, and then at once false,
  // with the stream taken back.
  void Leave();
  // Stops the helper (a key may have ended the picture early), without
  // waiting for it: the scan is over, and the next one's Start waits until
  // the helper is done with this one. The drawing's stream and scan stay as
  // they were at the hand-over.
  void End();
  // The scan ended before the helper was awake: it will find nothing to do.
  void GiveUp();

 private:
  // Sleeps, once caught up with the helper at `mcu`, until it has decoded
  // half of the ring ahead, where it keeps a pace that leaves time to wake
  // before the ring is full (`always`: wherever it has a pace); returns
  // `decoded` as it then stands.
  int Nap(int mcu, bool always);

  JpegHelperRing& ring_;
  int job_ = 0;      // the scan's number, from 1
  int decoded_ = 0;  // the MCUs handed over, as the drawing last heard
  // The hand-over: when, and from which MCU, to tell the helper's pace.
  std::chrono::steady_clock::time_point joinedAt_;
  int joinedMcu_ = 0;
  // Whether the AC coefficients of the drawing's block buffer are all zero
  // still: a block with only its DC coefficient then needs only that one.
  bool acZero_ = false;
  bool leaving_ = false;  // Leave was called
};
