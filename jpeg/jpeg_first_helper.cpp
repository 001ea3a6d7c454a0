// The drawing's side of the first-scan path's helper: starting a job,
// handing the stream over, taking the decoded MCUs (or the stream back), and
// ending the job.
#include "jpeg/jpeg_first_helper.h"

#include <immintrin.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_first_helper_parts.h"
#include "jpeg/jpeg_first_helper_ring.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_stream.h"

namespace {

using Ring = JpegHelperRing;

// Round trips timed, after a first one; the quickest counts.
constexpr int kPings = 8;
// Cores that take longer for a round trip than this (about a hundred
// nanoseconds within a chip, a few hundred between chips or parts of one)
// are too far apart for the helper to pay; between those limits the drawing's
// trial of the helper decides (DecodeScan).
constexpr auto kNearRoundTrip = std::chrono::nanoseconds(1000);
// An awake helper answers at once; one that does not within this long has no
// core at the moment.
constexpr auto kPongLate = std::chrono::microseconds(200);

int BlocksPerMcu(const JpegScan& scan) {
  int blocks = 0;
  for (int k = 1; k <= scan.componentCount; ++k) blocks += scan.mcuBlocksH[k] * scan.mcuBlocksV[k];
  return blocks;
}

// The handed-over MCUs are fetched from the helper's core before they are
// drawn, so that their cache lines come together instead of one after the
// other as the drawing reads them: an MCU's own line kPrefetchDistance MCUs
// ahead, and half as far ahead the lines that it says are needed.
constexpr int kPrefetchDistance = 16;

void Prefetch(const void* line) {
  _mm_prefetch(static_cast<const char*>(line), _MM_HINT_T0);
}

// The lines of the blocks with AC coefficients and of the samples handed over.
void PrefetchHandedData(const Ring& p, const JpegScan& scan, int slot) {
  const HandedMcu& handed = p.mcus[slot];
  const HandedBlock* blocks = &p.blocks[slot * p.blocksPerMcu];
  for (int b = 0; b < p.blocksPerMcu; ++b)
    if ((handed.onlyDc & 1 << b) == 0) {
      Prefetch(blocks[b].ac);
      Prefetch(blocks[b].ac + 32);
    }
  if (handed.handedFrom <= scan.componentCount) {
    const uint8_t* samples = &p.samples[slot][0][0][0];
    const int bytes = 48 * 8 * scan.mcuBlocksH[1];
    for (int i = 0; i < bytes; i += 64) Prefetch(samples + i);
  }
}

// Whether the helper, awake for `job`, is near enough: the quickest of
// kPings round trips, after a first one. No, too, when it has not answered
// them within kPongLate.
bool HelperIsNear(Ring& p, int job) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point late = Clock::now() + kPongLate;
  Clock::duration quickest = Clock::duration::max();
  for (int i = 1; i <= kPings + 1; ++i) {
    const Clock::time_point start = Clock::now();
    const int ping = kMessagesPerJob * job + i;
    Publish(p.message, ping);
    while (p.pong.load(std::memory_order_acquire) != ping) {
      if (Clock::now() > late) return false;
      _mm_pause();
    }
    if (i > 1) quickest = std::min(quickest, Clock::now() - start);
  }
  return quickest <= kNearRoundTrip;
}

// A nap pays where the half of the ring that the helper fills ahead of the
// drawing takes it this long at least: the drawing wakes 10-30 us after the
// helper wakes it, while the helper fills the other half.
constexpr auto kNapHeadroom = std::chrono::microseconds(50);

void* RunHelperThread(void*) {
  RunJpegHelper();
}

// The helper thread, made at the first call.
pthread_t HelperThread() {
  static const pthread_t thread = [] {
    pthread_t handle;
    if (!StartThreadOffThisCore(RunHelperThread, &handle)) {
      // As the standard library would, on its own terms.
      std::thread helper(RunJpegHelper);
      handle = helper.native_handle();
      helper.detach();
    }
    // Named, to tell its share in a profile or in top.
    pthread_setname_np(handle, "jpeg helper");
    return handle;
  }();
  return thread;
}

// The drawing's stream and scan as they stand at `point`: its read buffer
// still holds what it read before the hand-over, or is read again from there.
void TakeStreamBack(JpegDecoderState& state, const JpegScanPoint& point) {
  JpegStream& stream = state.stream;
  SeekJpegFile(stream, point.position);
  stream.currentByte = point.currentByte;
  stream.bitPosition = point.bitPosition;
  stream.pastEnd = point.pastEnd;
  stream.segmentBytesRead = point.segmentBytesRead;
  state.scan.mcusSinceRestart = point.mcusSinceRestart;
  for (int k = 0; k < 4; ++k) state.scan.dcPredictor[k] = point.dcPredictor[k];
}

}  // namespace

bool HelperDecodes(const JpegScan& scan, int32_t columns, int32_t rows) {
  return TwoCores() && int64_t{columns} * rows >= 64 && BlocksPerMcu(scan) <= kMostBlocksPerMcu;
}

void PrepareJpegHelper() {
  if (TwoCores()) HelperThread();
}

JpegEntropyHelper::JpegEntropyHelper() : ring_(HelperRing()) {}

bool JpegEntropyHelper::Start(const JpegDecoderState& state, int32_t columns, int32_t rows,
                              bool wait) {
  Ring& p = ring_;
  // The helper may still be on the last job it was handed (the drawing does
  // not wait for it at the end of a scan, nor when it took the stream back):
  // the job's records are its until it is done.
  if (wait)
    WaitPast(p.finished, p.lastJoined - 1);
  else if (p.finished.load(std::memory_order_acquire) < p.lastJoined)
    return false;
  KeepHelperOffThisCore(HelperThread());
  const JpegScan& scan = state.scan;
  JpegHelperJob& job = p.job;
  job.lateFrom = state.helperLateFrom;
  job.columns = columns;
  job.rows = rows;
  job.frame = state.frame;
  std::memcpy(job.quantTables, state.tables.quantTables, sizeof job.quantTables);
  // Only the look-ups that the scan's components use (about 14 KB each, a
  // cold copy of all eight took 50 us): the others are never read.
  for (unsigned left = TablesOfScan(scan); left != 0; left &= left - 1) {
    const int tableClass = std::countr_zero(left) / 4;
    const int table = std::countr_zero(left) % 4;
    job.lookups[tableClass][table] = state.tables.huffmanLookups[tableClass][table];
  }
  const JpegReadPlan& reads = state.placement.reads;
  job.handsSamples = reads.plottedPixelsOnly &&
                     (scan.componentCount == 1 ||
                      (scan.componentCount == 3 && scan.mcuBlocksH[2] == scan.mcuBlocksH[3] &&
                       scan.mcuBlocksV[2] == scan.mcuBlocksV[3]));
  if (job.handsSamples) {
    // What the helper's reconstruction and its plan of the pixels read need.
    job.fast = state.fast;
    job.reads.plottedPixelsOnly = true;
    std::memcpy(job.reads.chromaColumnsRead, reads.chromaColumnsRead,
                sizeof job.reads.chromaColumnsRead);
    std::copy_n(reads.columnPlotted, state.frame.frameWidth + 16, job.reads.columnPlotted);
    std::copy_n(reads.rowPlotted, state.frame.frameHeight, job.reads.rowPlotted);
  }
  p.blocksPerMcu = BlocksPerMcu(scan);
  // A power of two, so that finding an MCU's slot is no division.
  p.slots = std::bit_floor(static_cast<unsigned>(kRingBlocks / p.blocksPerMcu));
  if (job.handsSamples)
    p.slots = std::min(p.slots, static_cast<int>(std::bit_floor(unsigned{kSampleSlots})));
  p.stop.store(false, std::memory_order_relaxed);
  job_ = p.started.load(std::memory_order_relaxed) + 1;
  Publish(p.started, job_);
  return true;
}

bool JpegEntropyHelper::Awake() const {
  return ring_.awake.load(std::memory_order_acquire) == job_;
}

void JpegEntropyHelper::WaitAwake() const {
  WaitPast(ring_.awake, job_ - 1);
}

bool JpegEntropyHelper::Join(JpegDecoderState& state, BlockBits& view, int mcu, bool handOver) {
  Ring& p = ring_;
  bool go = handOver || HelperIsNear(p, job_);
  // The helper reads through a descriptor of its own (none to be had: the
  // drawing decodes alone).
  const int file = go ? dup(state.stream.file) : -1;
  go = go && file >= 0;
  if (go) {
    TakeBlockBits(state.stream, view);
    p.job.stream = state.stream;
    p.job.stream.file = file;
    p.job.scan = state.scan;
    p.job.firstMcu = mcu;
    PointAt(p, mcu) = PointOf(state.stream, state.scan);
    p.decoded.store(mcu, std::memory_order_relaxed);
    p.drawn.store(mcu, std::memory_order_relaxed);
    p.lastJoined = job_;
    decoded_ = mcu;
    joinedAt_ = std::chrono::steady_clock::now();
    joinedMcu_ = mcu;
    acZero_ = false;
    leaving_ = false;
  }
  Publish(p.message, kMessagesPerJob * job_ + (go ? kGo : kStay));
  return go;
}

bool JpegEntropyHelper::TakeMcu(JpegDecoderState& state, int mcu, bool* pastEnd) {
  Ring& p = ring_;
  const JpegScan& scan = state.scan;
  if (mcu >= decoded_) {
    Publish(p.drawn, mcu);
    // Where the helper is the slower, the drawing catches up with it again
    // and again: sleeping while it gets ahead, instead of spinning for each
    // batch, spares the drawing's core.
    if (!leaving_) decoded_ = Nap(mcu, state.helperNapsAlways);
    // A helper that was told to stop publishes at most the batch under way:
    // no wait for it.
    decoded_ = SpinPast(p.decoded, mcu, leaving_ ? std::chrono::nanoseconds(0) : kHelperLate);
    // Everything before `mcu` is drawn, so `decoded` is `mcu` until the
    // helper goes on: taken back from there, unless it just did.
    int expected = mcu;
    if (decoded_ <= mcu &&
        p.decoded.compare_exchange_strong(expected, kTakenBack, std::memory_order_acquire)) {
      TakeStreamBack(state, PointAt(p, mcu));
      p.stop.store(true, std::memory_order_release);
      Publish(p.drawn, INT_MAX);
      return false;
    }
    if (decoded_ <= mcu) decoded_ = expected;
  }
  const int slotMask = p.slots - 1;
  if (mcu + kPrefetchDistance < decoded_) Prefetch(&p.mcus[(mcu + kPrefetchDistance) & slotMask]);
  if (mcu + kPrefetchDistance / 2 < decoded_)
    PrefetchHandedData(p, scan, (mcu + kPrefetchDistance / 2) & slotMask);
  const int slot = mcu & slotMask;
  const HandedMcu& handed = p.mcus[slot];
  const int from = handed.handedFrom;
  const JpegPlacement& placement = state.placement;
  const uint16_t(&columnsRead)[4] = placement.column->columnsRead;
  BlockCoefficients& coefficients = state.mcu.blockCoefficients;
  int b = 0;
  for (int k = 1; k < from; ++k)
    for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb, ++b) {
        const bool onlyDc = handed.onlyDc & (1 << b);
        if (!onlyDc) {
          UnpackAc(p.blocks[slot * p.blocksPerMcu + b].ac, coefficients);
          acZero_ = false;
        } else if (!acZero_) {
          ZeroCoefficients(coefficients);
          acZero_ = true;
        }
        coefficients[0] = handed.dc[b];
        ReconstructBlockFast(
            state.fast, state.tables.quantTables[state.frame.limited[k].quantTable], coefficients,
            onlyDc, BlockOfMcu(placement.rowsRead, columnsRead, k, hb, vb), state.mcu.McuBuffer);
      }
  if (from == 1) CopyMcuSamples(scan, columnsRead, p.samples[slot], state.mcu.McuBuffer);
  if (from == 2 && scan.componentCount == 3)
    TakeChromaOver(scan, columnsRead, p.samples[slot], state.mcu.McuBuffer);
  // Nothing of the slot is read once the helper may write it again.
  *pastEnd = handed.pastEnd;
  if ((mcu + 1) % kBatch == 0) Publish(p.drawn, mcu + 1);
  return true;
}

int JpegEntropyHelper::Nap(int mcu, bool always) {
  using Clock = std::chrono::steady_clock;
  Ring& p = ring_;
  const int seen = p.decoded.load(std::memory_order_acquire);
  // The helper's pace, from the hand-over on: none yet, no nap.
  if (seen > mcu || seen <= joinedMcu_) return seen;
  const Clock::time_point now = Clock::now();
  const Clock::duration perMcu = (now - joinedAt_) / (seen - joinedMcu_);
  const int half = p.slots / 2;
  if (perMcu * half < kNapHeadroom && !always) return seen;
  const int target =
      static_cast<int>(std::min(int64_t{mcu} + half, int64_t{p.job.columns} * p.job.rows));
  // A helper that loses its core on the way is late: the nap ends at twice
  // the time its pace needs, and TakeMcu's wait tells.
  const Clock::time_point end = now + 2 * perMcu * (target - seen) + kHelperLate;
  p.napUntil.store(target, std::memory_order_seq_cst);
  for (;;) {
    const int value = p.decoded.load(std::memory_order_seq_cst);
    const Clock::duration left = end - Clock::now();
    if (value >= target || left <= Clock::duration::zero()) break;
    SleepWhile(p.decoded, value, left);
  }
  p.napUntil.store(0, std::memory_order_relaxed);
  return p.decoded.load(std::memory_order_acquire);
}

void JpegEntropyHelper::Leave() {
  // Nothing more is taken from the ring than the helper handed over: its
  // slots stay the helper's to write until it sees the stop.
  ring_.stop.store(true, std::memory_order_release);
  leaving_ = true;
}

void JpegEntropyHelper::End() {
  Ring& p = ring_;
  p.stop.store(true, std::memory_order_release);
  Publish(p.drawn, INT_MAX);
}

void JpegEntropyHelper::GiveUp() {
  Publish(ring_.message, kMessagesPerJob * job_ + kStay);
}
