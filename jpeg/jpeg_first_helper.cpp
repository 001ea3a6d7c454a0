// The helper thread of the first-scan path: its ring of decoded MCUs, the
// helper's side of a scan and the drawing's.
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
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_stream.h"

// The ring's ordering rule. The ring has a single producer (the helper) and
// a single consumer (the drawing). The helper writes the slots of MCU m and
// then stores `decoded` > m with release order; the drawing loads `decoded`
// with acquire order before it reads those slots. The drawing stores
// `drawn` = d with release order once it reads no slot of an MCU below d
// again; the helper loads `drawn` with acquire order before it writes the
// slots of MCU d - 1 + slots. The job's records cross the same way: the
// drawing writes them before its release store of `started` (tables) or of the
// message that hands the stream over, the helper before its release store of
// `finished`, and each side reads them only after the acquire load that sees
// that store. The helper publishes `decoded` by compare-and-exchange from the
// value it last published, and the drawing takes the stream back by one from
// the value it waits at to kTakenBack: exactly one of the two succeeds. The
// scan point of each published value is written before its release, and read
// only after the acquire of the drawing's successful exchange.

namespace {

// The blocks handed over, a whole number of MCUs of them.
constexpr int kRingBlocks = 1024;
// The MCUs whose samples may be handed over too.
constexpr int kSampleSlots = kRingBlocks / 3;
// Each side tells the other of its progress every kBatch MCUs, and before it
// waits for the other.
constexpr int kBatch = 16;

// What crosses from one core to the other is kept small, for every cache line
// the helper writes is one the drawing's core then fetches from it: the AC
// coefficients of a block as 16-bit numbers (which they fit), only for blocks
// that have any, and per MCU one line with the DC coefficients (which may
// need 32 bits) and the rest. Each block and each MCU have cache lines of
// their own: the helper may write them a few MCUs ahead of those the drawing
// reads.
struct HandedBlock {
  alignas(64) int16_t ac[64];  // ac[0] unused
};

struct alignas(64) HandedMcu {
  int32_t dc[kMostBlocksPerMcu];
  uint16_t onlyDc;  // bit b: block b of the MCU has only its DC coefficient
  bool pastEnd;     // the data ran out in the MCU
  // The first scan component whose samples were handed over (one more than
  // the last when none were).
  uint8_t handedFrom;
};

// The messages of the drawing to the helper between the scan's start and
// the hand-over, each 64 job + one of these: a round trip's ping i (from 1),
// and the verdict.
enum : int { kGo = 32, kStay = 33, kMessagesPerJob = 64 };

// `decoded` once the drawing has taken the stream back.
constexpr int kTakenBack = -1;

// The drawing waits for an MCU of the helper this long at most before it
// takes the decoding back: a helper that has a core decodes an MCU in well
// under a microsecond, while a busy machine that gives its core to another
// process does so for milliseconds. Spinning, not giving turns up: a turn
// given up on a busy machine is a whole time slice.
constexpr std::chrono::nanoseconds kHelperLate = std::chrono::microseconds(200);

}  // namespace

struct JpegHelperRing {
  JpegHelperJob job;
  // The helper's own MCU: its blocks' coefficients and samples, and the rows
  // and columns of each component that the drawing reads.
  JpegMcu mcu;
  uint16_t rowsRead[4];
  uint16_t columnsRead[4];
  HandedBlock blocks[kRingBlocks];
  HandedMcu mcus[kRingBlocks];
  // Where the stream and the scan stand at each value `decoded` took, by
  // that value modulo twice the slots: the helper is never that far ahead of
  // the value the drawing waits at.
  JpegScanPoint points[2 * kRingBlocks];
  int blocksPerMcu = 0;
  int slots = 0;       // MCUs the blocks hold: a power of two
  int lastJoined = 0;  // the last job handed to the helper (the drawing's own)
  // For the pictures of photos (grey, or two chroma components of one
  // shape, whose samples are read only where the drawing plots) the helper
  // may reconstruct blocks too and hand over their samples, McuBuffer as the
  // drawing reads it: those of the chroma while the MCUs decoded ahead of the
  // drawing fill more than half of the slots, and of every component while
  // they fill more than three quarters. The drawing still has many MCUs
  // ready when the helper slows down, and waits for nothing; that shares the
  // work between the cores, whatever else keeps either of them busy.
  alignas(64) uint8_t samples[kSampleSlots][16][16][3];
  // A scan is a job, numbered from 1. Waking the helper may take
  // milliseconds (a processor left idle sleeps, under some virtual machines
  // until the host's next tick), so the drawing does not wait for it: it
  // decodes MCUs itself until the helper is awake, then hands the stream
  // over at the next MCU, or keeps it when the helper is too far away or the
  // scan ends first.
  alignas(64) std::atomic<int> started{0};   // the last job started: bumped to start the helper
  alignas(64) std::atomic<int> awake{0};     // the job the helper is awake for
  alignas(64) std::atomic<int> message{0};   // the drawing's pings and verdict
  alignas(64) std::atomic<int> pong{0};      // the helper's answer to a ping
  alignas(64) std::atomic<int> finished{0};  // the last job the helper is done with
  alignas(64) std::atomic<int> decoded{0};   // MCUs handed over
  alignas(64) std::atomic<int> drawn{0};     // MCUs whose slots are free again
  std::atomic<bool> stop{false};
};

namespace {

using Ring = JpegHelperRing;

Ring ring;

// How long the helper spins for the job of a later picture.
constexpr std::chrono::nanoseconds kNextJobSpin = std::chrono::microseconds(20);

// Round trips timed, after a first one; the quickest counts.
constexpr int kPings = 8;
// Cores that take longer for a round trip (a few hundred nanoseconds on
// chips or sockets apart, against about a hundred within one) make the
// pipeline slower than one core alone.
constexpr auto kNearRoundTrip = std::chrono::nanoseconds(300);
// An awake helper answers at once; one that does not within this long has no
// core at the moment.
constexpr auto kPongLate = std::chrono::microseconds(200);

// The component the helper starts reconstructing an MCU from, `ahead` MCUs
// ahead of the drawing.
int HandedFrom(const Ring& p, const JpegScan& scan, int ahead) {
  const int none = scan.componentCount + 1;
  if (!p.job.handsSamples || 2 * ahead <= p.slots) return none;
  return scan.componentCount == 1 || 4 * ahead > 3 * p.slots ? 1 : 2;
}

// Where the stream and the scan stand now.
JpegScanPoint PointOf(const JpegStream& stream, const JpegScan& scan) {
  return {JpegFilePosition(stream),
          stream.currentByte,
          stream.bitPosition,
          stream.pastEnd,
          stream.segmentBytesRead,
          scan.mcusSinceRestart,
          {scan.dcPredictor[0], scan.dcPredictor[1], scan.dcPredictor[2], scan.dcPredictor[3]}};
}

JpegScanPoint& PointAt(Ring& p, int mcu) {
  return p.points[mcu & (2 * p.slots - 1)];
}

// Tells the drawing that the MCUs before `mcu` are handed over, with the
// stream and the scan as they stand before `mcu` (the view's bits taken
// first). False when the drawing has taken the stream back meanwhile.
bool PublishDecoded(Ring& p, int mcu, JpegStream& stream, const JpegScan& scan, BlockBits& view,
                    int& published) {
  TakeBlockBits(stream, view);
  PointAt(p, mcu) = PointOf(stream, scan);
  int expected = published;
  if (!p.decoded.compare_exchange_strong(expected, mcu, std::memory_order_release,
                                         std::memory_order_relaxed))
    return false;
  p.decoded.notify_one();
  published = mcu;
  return true;
}

// The helper's part of a scan: MCU after MCU as DecodeScan's loop would,
// until the picture is done, its data has run out, it is told to stop or the
// drawing has taken the stream back.
void DecodeMcusAhead(Ring& p) {
  JpegHelperJob& job = p.job;
  JpegStream& stream = job.stream;
  JpegScan& scan = job.scan;
  int mcu = job.firstMcu;
  int drawn = mcu;      // as last heard
  int published = mcu;  // `decoded` as the helper last set it
  // The view of the data goes on from one MCU to the next, and the reader is
  // brought up to date when the restart interval ends and when the helper
  // stops.
  BlockBits view;
  // A block's AC coefficients as they are handed over.
  alignas(16) int16_t ac[64];
  for (int32_t row = mcu / job.columns; row < job.rows; ++row) {
    if (job.handsSamples)
      RowsRead(job.reads, job.frame, scan, job.fast, row * 8 * scan.mcuBlocksV[1], p.rowsRead);
    for (int32_t column = row == job.firstMcu / job.columns ? job.firstMcu % job.columns : 0;
         column < job.columns; ++column, ++mcu) {
      if (mcu - drawn >= p.slots) {
        if (!PublishDecoded(p, mcu, stream, scan, view, published)) return;
        drawn = WaitPast(p.drawn, mcu - p.slots);
      }
      if (mcu == job.lateFrom) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The drawing's progress and the stop share a cache line that the
      // drawing's core writes: looked at once a batch.
      if (mcu % kBatch == 0) {
        if (p.stop.load(std::memory_order_acquire)) {
          TakeBlockBits(stream, view);
          return;
        }
        drawn = std::max(drawn, p.drawn.load(std::memory_order_acquire));
      }
      const int slot = mcu & (p.slots - 1);
      const int from = HandedFrom(p, scan, mcu - drawn);
      if (from <= scan.componentCount)
        ColumnsRead(job.reads, job.frame, scan, column, p.columnsRead);
      HandedMcu& handed = p.mcus[slot];
      BlockCoefficients& coefficients = p.mcu.blockCoefficients;
      handed.onlyDc = 0;
      int b = 0;
      for (int k = 1; k <= scan.componentCount; ++k)
        for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
          for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb, ++b) {
            int32_t dc;
            const bool onlyDc =
                DecodeBlockInViewAs16Bits(stream, scan, job.lookups, k, ac, &dc, view);
            handed.dc[b] = dc;
            if (onlyDc)
              handed.onlyDc = static_cast<uint16_t>(handed.onlyDc | 1 << b);
            else
              CopyAc(ac, p.blocks[slot * p.blocksPerMcu + b].ac);
            if (k >= from) {
              UnpackAc(ac, coefficients);
              coefficients[0] = dc;
              ReconstructBlockFast(
                  job.fast, job.quantTables[job.frame.limited[k].quantTable], coefficients, onlyDc,
                  BlockOfMcu(p.rowsRead, p.columnsRead, k, hb, vb), p.mcu.McuBuffer);
            }
          }
      if (from == 1) CopyMcuSamples(scan, p.columnsRead, p.mcu.McuBuffer, p.samples[slot]);
      if (from == 2 && scan.componentCount == 3)
        CopyColumns(ChromaColumns(scan, p.columnsRead), 8 * scan.mcuBlocksV[2], p.mcu.McuBuffer,
                    p.samples[slot]);
      handed.handedFrom = static_cast<uint8_t>(from);
      CountRestartInterval(stream, scan, view);
      handed.pastEnd = stream.pastEnd;
      if (stream.pastEnd) {
        PublishDecoded(p, mcu + 1, stream, scan, view, published);
        return;
      }
      if ((mcu + 1) % kBatch == 0 && !PublishDecoded(p, mcu + 1, stream, scan, view, published))
        return;
    }
  }
  PublishDecoded(p, mcu, stream, scan, view, published);
}

// Whether the helper decodes `job`: it answers the drawing's pings at once
// until the verdict on the job comes, or a message on a later job shows that
// this one was done without it.
bool AwaitVerdict(Ring& p, int job) {
  int answered = 0;
  for (int message = p.message.load(std::memory_order_acquire);;) {
    const int messageJob = message / kMessagesPerJob;
    const int what = message % kMessagesPerJob;
    if (messageJob > job) return false;
    if (messageJob == job) {
      if (what == kGo || what == kStay) return what == kGo;
      if (what != answered) {
        answered = what;
        p.pong.store(message, std::memory_order_release);
      }
    }
    message = WaitWhile(p.message, message, false);
  }
}

[[noreturn]] void RunHelper() {
  Ring& p = ring;
  int done = 0;
  for (;;) {
    // The first job comes soon after the thread is made, while the file's
    // headers are read: that wait spins a while before it sleeps. The next
    // one comes with the next picture, after a key: spinning for it would
    // only spend processor time, and the drawing does not wait for a helper
    // that is not awake yet.
    const int job = WaitPast(p.started, done, done == 0 ? kSpinLimit : kNextJobSpin);
    done = job;
    Publish(p.awake, job);
    if (AwaitVerdict(p, job)) {
      DecodeMcusAhead(p);
      // The helper reads the file through a descriptor of its own, which the
      // drawing may close once it has taken the stream back.
      close(p.job.stream.file);
    }
    Publish(p.finished, job);
  }
}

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

// The helper thread, made at the first call.
pthread_t HelperThread() {
  static const pthread_t thread = [] {
    std::thread helper(RunHelper);
    const pthread_t handle = helper.native_handle();
    helper.detach();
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

JpegEntropyHelper::JpegEntropyHelper() : ring_(ring) {}

void JpegEntropyHelper::Start(const JpegDecoderState& state, int32_t columns, int32_t rows) {
  Ring& p = ring_;
  KeepHelperOffThisCore(HelperThread());
  // The helper may still be on the last job it was handed (the drawing does
  // not wait for it at the end of a scan, nor when it took the stream back):
  // the job's records are its until it is done.
  WaitPast(p.finished, p.lastJoined - 1);
  const JpegScan& scan = state.scan;
  JpegHelperJob& job = p.job;
  job.lateFrom = state.helperLateFrom;
  job.columns = columns;
  job.rows = rows;
  job.frame = state.frame;
  std::memcpy(job.quantTables, state.tables.quantTables, sizeof job.quantTables);
  std::memcpy(job.lookups, state.tables.huffmanLookups, sizeof job.lookups);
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
    acZero_ = false;
  }
  Publish(p.message, kMessagesPerJob * job_ + (go ? kGo : kStay));
  return go;
}

bool JpegEntropyHelper::TakeMcu(JpegDecoderState& state, int mcu, bool* pastEnd) {
  Ring& p = ring_;
  const JpegScan& scan = state.scan;
  if (mcu >= decoded_) {
    Publish(p.drawn, mcu);
    decoded_ = SpinPast(p.decoded, mcu, kHelperLate);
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

void JpegEntropyHelper::End() {
  Ring& p = ring_;
  p.stop.store(true, std::memory_order_release);
  Publish(p.drawn, INT_MAX);
}

void JpegEntropyHelper::GiveUp() {
  Publish(ring_.message, kMessagesPerJob * job_ + kStay);
}
