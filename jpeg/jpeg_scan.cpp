// The scan loop: the MCU shape, the fast paths' tables, and MCU after MCU
// from left to right and top to bottom, with restarts and the key check.
#include "jpeg/jpeg_scan.h"

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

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
  // The look-ups of the tables that the scan's components use, each once.
  const JpegScan& scan = state.scan;
  JpegTables& tables = state.tables;
  unsigned built = 0;
  for (int k = 1; k <= scan.componentCount; ++k)
    for (int tableClass = 0; tableClass < 2; ++tableClass) {
      const int table = (tableClass == 0 ? scan.dcTableOf[k] : scan.acTableOf[k]) & 3;
      if (built & 1u << (4 * tableClass + table)) continue;
      built |= 1u << (4 * tableClass + table);
      BuildHuffmanLookup(tables.huffmanTables[tableClass][table],
                         tables.huffmanLookups[tableClass][table]);
    }
  BuildReconstructionTables(state.tables, state.fast);
  PrepareFastDrawing(state);
}

// Entropy decoding hands each block's coefficients to reconstruction in
// blockCoefficients, one block at a time. A store of the coefficients of
// every block, for files whose blocks take several scans, would sit between
// the two. The fast decoding reads through `view` (see BlockBits), which
// goes on to the next MCU.
void DecodeMcu(JpegDecoderState& state, BlockBits& view) {
  const JpegScan& scan = state.scan;
  BlockCoefficients& coefficients = state.mcu.blockCoefficients;
  for (int k = 1; k <= scan.componentCount; ++k)
    for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb) {
        if (state.plainPaths) {
          DecodeBlock(state, k, coefficients);
          ReconstructBlock(state, coefficients, k, hb, vb);
        } else {
          const bool onlyDc = DecodeBlockInView(state, k, coefficients, view);
          ReconstructBlockFast(state, coefficients, k, hb, vb, onlyDc);
        }
      }
}

// After each MCU's blocks: the encoder pads the data to a byte boundary
// before each restart marker. The reader is brought up to date with the view
// first.
void CountRestartInterval(JpegDecoderState& state, BlockBits& view) {
  JpegScan& scan = state.scan;
  if (scan.restartInterval != 0 && ++scan.mcusSinceRestart == scan.restartInterval) {
    TakeBlockBits(state.stream, view);
    DropRemainingBits(state.stream);
    scan.mcusSinceRestart = 0;
  }
}

// --- Entropy decoding on a second core ------------------------------------------------
//
// With two cores or more, a helper thread decodes the blocks of the MCUs
// ahead while the program's thread reconstructs and draws them and looks
// for keys between them, as it does alone: the same pixels and the same
// window calls in the same order. A scan goes like this (DecodeScan):
// StartHelper wakes the helper; the program's thread decodes MCUs itself
// until the helper is awake; JoinHelper then hands the stream over at the
// MCU under way (or keeps it, see helperFrom); from there DrawHandedMcu
// draws what the helper decoded (DecodeMcusAhead), and EndHelper stops it
// and takes the stream and the scan back. The helper decodes with its own
// copy of the stream, the scan and the tables (so that the two threads
// never write next to what the other reads).

// The blocks handed over, a whole number of MCUs of them.
constexpr int kRingBlocks = 1024;
// The MCUs whose samples may be handed over too.
constexpr int kSampleSlots = kRingBlocks / 3;
// Each side tells the other of its progress every kBatch MCUs, and before it
// waits for the other.
constexpr int kBatch = 16;

// The first-scan path's MCUs have at most four blocks per component.
constexpr int kMostBlocksPerMcu = 12;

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

// The AC coefficients of a block as 16-bit numbers, copied, and as 32-bit
// ones.
void CopyAc(const int16_t* from, int16_t* to) {
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += 8)
    _mm_store_si128(reinterpret_cast<__m128i*>(to + i),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
}

void UnpackAc(const int16_t* ac, BlockCoefficients& coefficients) {
  for (int i = 0; i < 64; i += 8) {
    const __m128i words = _mm_load_si128(reinterpret_cast<const __m128i*>(ac + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(coefficients + i),
                    _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16));
    _mm_store_si128(reinterpret_cast<__m128i*>(coefficients + i + 4),
                    _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16));
  }
}

struct EntropyPipeline {
  JpegDecoderState helper;  // its stream, scan and tables are the helper's
  HandedBlock blocks[kRingBlocks];
  HandedMcu mcus[kRingBlocks];
  int blocksPerMcu = 0;
  int slots = 0;  // MCUs the blocks hold: a power of two
  // For the pictures of photos (grey, or two chroma components of one
  // shape, whose samples are read only where the drawing plots) the helper
  // may reconstruct blocks too and hand over their samples, McuBuffer as the
  // drawing reads it: those of the chroma while the MCUs decoded ahead of the
  // drawing fill more than half of the slots, and of every component while
  // they fill more than three quarters. The drawing still has many MCUs
  // ready when the helper slows down, and waits for nothing; that shares the
  // work between the cores, whatever else keeps either of them busy.
  bool mayHandSamples = false;
  alignas(64) uint8_t samples[kSampleSlots][16][16][3];
  int32_t columns = 0;  // MCUs across and down the picture
  int32_t rows = 0;
  int firstMcu = 0;  // where the helper takes over the decoding
  // A scan is a job, numbered from 1. Waking the helper may take
  // milliseconds (a processor left idle sleeps, under some virtual machines
  // until the host's next tick), so the drawing does not wait for it: it
  // decodes MCUs itself until the helper is awake, then hands the stream
  // over at the next MCU, or keeps it when the helper is too far away or the
  // scan ends first.
  alignas(64) std::atomic<int> job{0};       // bumped to start the helper on a scan
  alignas(64) std::atomic<int> awake{0};     // the job the helper is awake for
  alignas(64) std::atomic<int> verdict{0};   // 4 job + kGo or kStay: whether it decodes
  alignas(64) std::atomic<int> finished{0};  // the last job the helper is done with
  alignas(64) std::atomic<int> decoded{0};   // MCUs handed over
  alignas(64) std::atomic<int> drawn{0};     // MCUs whose blocks are free again
  std::atomic<bool> stop{false};
  // Round trips between the cores, timed before the hand-over: 16 job + i.
  alignas(64) std::atomic<int> ping{0};
  alignas(64) std::atomic<int> pong{0};
};

enum : int { kGo = 1, kStay = 2 };
// Round trips timed, after a first one; the quickest counts.
constexpr int kPings = 8;
// Cores that take longer for a round trip (a few hundred nanoseconds on
// chips or sockets apart, against about a hundred within one) make the
// pipeline slower than one core alone.
constexpr auto kNearRoundTrip = std::chrono::nanoseconds(300);
// An awake helper answers at once; one that does not within this long has no
// core at the moment.
constexpr auto kHelperLate = std::chrono::milliseconds(2);

EntropyPipeline pipeline;

// Waits until `counter` passes `value`. The other side is usually a few
// MCUs away, so it spins first, for up to kSpinLimit, giving turns up to a
// thread that may share the core now and then; only then the system's wait.
// A thread that sleeps there may take milliseconds to wake (its processor
// idle, under some virtual machines until the host's next tick), far longer
// than the spin.
constexpr auto kSpinLimit = std::chrono::milliseconds(2);

int WaitPast(const std::atomic<int>& counter, int value) {
  const auto limit = std::chrono::steady_clock::now() + kSpinLimit;
  for (int round = 1;; ++round) {
    const int now = counter.load(std::memory_order_acquire);
    if (now > value) return now;
    _mm_pause();
    if (round % 256 == 0) {
      if (std::chrono::steady_clock::now() > limit) break;
      std::this_thread::yield();
    }
  }
  for (int now = counter.load(std::memory_order_acquire);;
       now = counter.load(std::memory_order_acquire)) {
    if (now > value) return now;
    counter.wait(now, std::memory_order_acquire);
  }
}

void Publish(std::atomic<int>& counter, int value) {
  counter.store(value, std::memory_order_release);
  counter.notify_one();
}

// The McuBuffer columns of the chroma that the drawing reads (none in a grey
// picture), and the bytes of each: three per chroma row.
unsigned ChromaColumns(const JpegDecoderState& state) {
  if (state.scan.componentCount == 1) return 0;
  return state.placement.column->columnsRead[2] | state.placement.column->columnsRead[3];
}

int ChromaColumnBytes(const JpegScan& scan) {
  return 24 * scan.mcuBlocksV[2];
}

// The component the helper starts reconstructing an MCU from, `ahead` MCUs
// ahead of the drawing.
int HandedFrom(const EntropyPipeline& p, const JpegScan& scan, int ahead) {
  const int none = scan.componentCount + 1;
  if (!p.mayHandSamples || 2 * ahead <= p.slots) return none;
  return scan.componentCount == 1 || 4 * ahead > 3 * p.slots ? 1 : 2;
}

// The samples of the McuBuffer columns in `columns` (bit x: column x), three
// bytes for each of the MCU's rows (8 or 16). The copies have a fixed size:
// one of a size known only at run time is a string instruction, slow to
// start for so few bytes.
void CopyColumns(unsigned columns, int rows, const uint8_t (*from)[16][3], uint8_t (*to)[16][3]) {
  for (unsigned left = columns; left != 0; left &= left - 1) {
    const int x = std::countr_zero(left);
    if (rows == 16)
      std::memcpy(to[x], from[x], 48);
    else
      std::memcpy(to[x], from[x], 24);
  }
}

// The samples of every component of an MCU that the drawing reads.
void CopyMcuSamples(const JpegDecoderState& state, const uint8_t (*from)[16][3],
                    uint8_t (*to)[16][3]) {
  const JpegPlacement& placement = state.placement;
  CopyColumns(placement.column->columnsRead[1] | ChromaColumns(state), 8 * state.scan.mcuBlocksV[1],
              from, to);
}

// Bytes 1 and 2 of each triple (Cb and Cr) of the chroma columns, from what
// the helper handed over; byte 0 (the luma) stays.
void TakeChromaOver(const uint8_t (*from)[16][3], JpegDecoderState& state) {
  // Per 16 bytes of a column: the bytes taken over.
  alignas(16) static constexpr uint8_t kChromaBytes[3][16] = {
      {0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0},
      {0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF},
      {0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF}};
  const int bytes = ChromaColumnBytes(state.scan);
  for (unsigned left = ChromaColumns(state); left != 0; left &= left - 1) {
    const int x = std::countr_zero(left);
    const uint8_t* source = from[x][0];
    uint8_t* target = state.mcu.McuBuffer[x][0];
    for (int i = 0; i < bytes; i += 16) {
      const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kChromaBytes[i / 16]));
      if (bytes - i >= 16) {
        const __m128i taken =
            _mm_and_si128(mask, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
        const __m128i kept =
            _mm_andnot_si128(mask, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_or_si128(taken, kept));
      } else {
        const __m128i taken =
            _mm_and_si128(mask, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)));
        const __m128i kept =
            _mm_andnot_si128(mask, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target + i)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i), _mm_or_si128(taken, kept));
      }
    }
  }
}

// The helper's part of a scan: MCU after MCU as DecodeScan's loop would,
// until the picture is done, its data has run out or it is told to stop.
void DecodeMcusAhead(EntropyPipeline& p) {
  JpegDecoderState& state = p.helper;
  const JpegScan& scan = state.scan;
  int mcu = p.firstMcu;
  int drawn = mcu;  // as last heard
  // The view of the data goes on from one MCU to the next, and the reader is
  // brought up to date when the restart interval ends and when the helper
  // stops.
  BlockBits view;
  // A block's AC coefficients as they are handed over.
  alignas(16) int16_t ac[64];
  for (int32_t row = mcu / p.columns; row < p.rows; ++row) {
    if (p.mayHandSamples) PlanRowsRead(state, row * 8 * scan.mcuBlocksV[1]);
    for (int32_t column = row == p.firstMcu / p.columns ? p.firstMcu % p.columns : 0;
         column < p.columns; ++column, ++mcu) {
      if (mcu - drawn >= p.slots) {
        Publish(p.decoded, mcu);
        drawn = WaitPast(p.drawn, mcu - p.slots);
      }
      // The drawing's progress and the stop share a cache line that the
      // drawing's core writes: looked at once a batch.
      if (mcu % kBatch == 0) {
        if (p.stop.load(std::memory_order_relaxed)) {
          TakeBlockBits(state.stream, view);
          return;
        }
        drawn = std::max(drawn, p.drawn.load(std::memory_order_relaxed));
      }
      const int slot = mcu & (p.slots - 1);
      const int from = HandedFrom(p, scan, mcu - drawn);
      if (from <= scan.componentCount) PlanColumnsRead(state, column);
      HandedMcu& handed = p.mcus[slot];
      BlockCoefficients& coefficients = state.mcu.blockCoefficients;
      handed.onlyDc = 0;
      int b = 0;
      for (int k = 1; k <= scan.componentCount; ++k)
        for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
          for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb, ++b) {
            int32_t dc;
            const bool onlyDc = DecodeBlockInViewAs16Bits(state, k, ac, &dc, view);
            handed.dc[b] = dc;
            if (onlyDc)
              handed.onlyDc = static_cast<uint16_t>(handed.onlyDc | 1 << b);
            else
              CopyAc(ac, p.blocks[slot * p.blocksPerMcu + b].ac);
            if (k >= from) {
              UnpackAc(ac, coefficients);
              coefficients[0] = dc;
              ReconstructBlockFast(state, coefficients, k, hb, vb, onlyDc);
            }
          }
      if (from == 1) CopyMcuSamples(state, state.mcu.McuBuffer, p.samples[slot]);
      if (from == 2 && scan.componentCount == 3)
        CopyColumns(ChromaColumns(state), 8 * scan.mcuBlocksV[2], state.mcu.McuBuffer,
                    p.samples[slot]);
      handed.handedFrom = static_cast<uint8_t>(from);
      CountRestartInterval(state, view);
      handed.pastEnd = state.stream.pastEnd;
      if (state.stream.pastEnd) {
        TakeBlockBits(state.stream, view);
        Publish(p.decoded, mcu + 1);
        return;
      }
      if ((mcu + 1) % kBatch == 0) Publish(p.decoded, mcu + 1);
    }
  }
  TakeBlockBits(state.stream, view);
  Publish(p.decoded, mcu);
}

[[noreturn]] void RunHelper() {
  EntropyPipeline& p = pipeline;
  int done = 0;
  for (;;) {
    // A job comes soon after the thread is made, and often soon after the
    // last one: the wait spins a while before it sleeps.
    const int job = WaitPast(p.job, done);
    done = job;
    Publish(p.awake, job);
    // Pings are answered at once until the verdict on this job comes, or one
    // on a later job shows that this one was done without the helper.
    bool go = false;
    for (int answered = 0;;) {
      const int ping = p.ping.load(std::memory_order_acquire);
      if (ping != answered && ping / 16 == job) {
        answered = ping;
        p.pong.store(ping, std::memory_order_release);
        continue;
      }
      const int verdict = p.verdict.load(std::memory_order_acquire);
      if (verdict / 4 >= job) {
        go = verdict == 4 * job + kGo;
        break;
      }
      _mm_pause();
    }
    if (go) DecodeMcusAhead(p);
    Publish(p.finished, job);
  }
}

int BlocksPerMcu(const JpegScan& scan) {
  int blocks = 0;
  for (int k = 1; k <= scan.componentCount; ++k) blocks += scan.mcuBlocksH[k] * scan.mcuBlocksV[k];
  return blocks;
}

bool TwoCores() {
  static const bool twoCores = std::thread::hardware_concurrency() >= 2;
  return twoCores;
}

// Whether the scan goes through the helper: with a second core, for
// pictures of more than a few MCUs.
bool UsePipeline(const JpegDecoderState& state, int32_t columns, int32_t rows) {
  return TwoCores() && !state.plainPaths && int64_t{columns} * rows >= 64 &&
         BlocksPerMcu(state.scan) <= kMostBlocksPerMcu;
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
void PrefetchHandedData(const EntropyPipeline& p, const JpegScan& scan, int slot) {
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
// them within kHelperLate.
bool HelperIsNear(EntropyPipeline& p, int job) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point late = Clock::now() + kHelperLate;
  Clock::duration quickest = Clock::duration::max();
  for (int i = 1; i <= kPings + 1; ++i) {
    const Clock::time_point start = Clock::now();
    p.ping.store(16 * job + i, std::memory_order_release);
    while (p.pong.load(std::memory_order_acquire) != 16 * job + i) {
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

// The helper runs on any core but the one the program's thread is on now:
// on that one it would take turns with the drawing, which goes on while the
// helper wakes, and slow it down instead of helping.
void KeepHelperOffThisCore(pthread_t helper) {
  const int here = sched_getcpu();
  cpu_set_t cores;
  if (here < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0) return;
  CPU_CLR(here, &cores);
  if (CPU_COUNT(&cores) > 0) pthread_setaffinity_np(helper, sizeof cores, &cores);
}

// Wakes the helper for the scan (its tables, and what it needs to hand
// samples over); returns the job's number.
int StartHelper(const JpegDecoderState& state, int32_t columns, int32_t rows) {
  EntropyPipeline& p = pipeline;
  KeepHelperOffThisCore(HelperThread());
  const JpegScan& scan = state.scan;
  p.helper.tables = state.tables;
  p.helper.plainPaths = state.plainPaths;
  const JpegPlacement& placement = state.placement;
  p.mayHandSamples = placement.plottedPixelsOnly &&
                     (scan.componentCount == 1 ||
                      (scan.componentCount == 3 && scan.mcuBlocksH[2] == scan.mcuBlocksH[3] &&
                       scan.mcuBlocksV[2] == scan.mcuBlocksV[3]));
  if (p.mayHandSamples) {
    // What the helper's reconstruction and its plan of the pixels read need.
    JpegPlacement& plan = p.helper.placement;
    p.helper.frame = state.frame;
    p.helper.fast = state.fast;
    plan.plottedPixelsOnly = true;
    std::memcpy(plan.chromaColumnsRead, placement.chromaColumnsRead, sizeof plan.chromaColumnsRead);
    std::copy_n(placement.columnPlotted, state.frame.frameWidth + 16, plan.columnPlotted);
    std::copy_n(placement.rowPlotted, state.frame.frameHeight, plan.rowPlotted);
    plan.columnsPlanned = placement.columnsPlanned;
    if (plan.columnsPlanned) std::copy_n(placement.columnPlans, columns, plan.columnPlans);
  }
  p.blocksPerMcu = BlocksPerMcu(scan);
  // A power of two, so that finding an MCU's slot is no division.
  p.slots = std::bit_floor(static_cast<unsigned>(kRingBlocks / p.blocksPerMcu));
  if (p.mayHandSamples)
    p.slots = std::min(p.slots, static_cast<int>(std::bit_floor(unsigned{kSampleSlots})));
  p.columns = columns;
  p.rows = rows;
  p.stop.store(false, std::memory_order_relaxed);
  const int job = p.job.load(std::memory_order_relaxed) + 1;
  p.job.store(job, std::memory_order_release);
  p.job.notify_one();
  return job;
}

// Hands the stream over to the awake helper from MCU `mcu` on, or keeps it
// (see helperFrom); true when the helper decodes.
bool JoinHelper(JpegDecoderState& state, BlockBits& view, int mcu, int job) {
  EntropyPipeline& p = pipeline;
  const bool go = state.helperFrom >= 0 || HelperIsNear(p, job);
  if (go) {
    TakeBlockBits(state.stream, view);
    p.helper.stream = state.stream;
    p.helper.scan = state.scan;
    p.firstMcu = mcu;
    p.decoded.store(mcu, std::memory_order_relaxed);
    p.drawn.store(mcu, std::memory_order_relaxed);
  }
  p.verdict.store(4 * job + (go ? kGo : kStay), std::memory_order_release);
  return go;
}

// MCU `mcu` from what the helper handed over, reconstructed as far as it
// was not and drawn. `decoded`: the MCUs handed over, as last heard;
// `acZero`: whether the AC coefficients of the block buffer are all zero
// still (a block with only its DC coefficient then needs only that one
// written). Returns whether the data ran out in the MCU.
bool DrawHandedMcu(JpegDecoderState& state, int mcu, int& decoded, bool& acZero, int32_t mcuX,
                   int32_t mcuY) {
  EntropyPipeline& p = pipeline;
  const JpegScan& scan = state.scan;
  if (mcu >= decoded) {
    Publish(p.drawn, mcu);
    decoded = WaitPast(p.decoded, mcu);
  }
  const int slotMask = p.slots - 1;
  if (mcu + kPrefetchDistance < decoded) Prefetch(&p.mcus[(mcu + kPrefetchDistance) & slotMask]);
  if (mcu + kPrefetchDistance / 2 < decoded)
    PrefetchHandedData(p, scan, (mcu + kPrefetchDistance / 2) & slotMask);
  const int slot = mcu & slotMask;
  const HandedMcu& handed = p.mcus[slot];
  const int from = handed.handedFrom;
  BlockCoefficients& coefficients = state.mcu.blockCoefficients;
  int b = 0;
  for (int k = 1; k < from; ++k)
    for (int vb = 1; vb <= scan.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= scan.mcuBlocksH[k]; ++hb, ++b) {
        const bool onlyDc = handed.onlyDc & (1 << b);
        if (!onlyDc) {
          UnpackAc(p.blocks[slot * p.blocksPerMcu + b].ac, coefficients);
          acZero = false;
        } else if (!acZero) {
          ZeroCoefficients(coefficients);
          acZero = true;
        }
        coefficients[0] = handed.dc[b];
        ReconstructBlockFast(state, coefficients, k, hb, vb, onlyDc);
      }
  if (from == 1) CopyMcuSamples(state, p.samples[slot], state.mcu.McuBuffer);
  if (from == 2 && scan.componentCount == 3) TakeChromaOver(p.samples[slot], state);
  DrawMcu(state, mcuX, mcuY);
  if ((mcu + 1) % kBatch == 0) Publish(p.drawn, mcu + 1);
  return handed.pastEnd;
}

// The helper stops (a key may have ended the picture early) before the
// stream and the scan are the program's thread's again.
void EndHelper(JpegDecoderState& state, int job) {
  EntropyPipeline& p = pipeline;
  p.stop.store(true, std::memory_order_relaxed);
  Publish(p.drawn, INT_MAX);
  WaitPast(p.finished, job - 1);
  state.stream = p.helper.stream;
  state.scan = p.helper.scan;
}

// The scan ended before the helper was awake: it will find nothing to do.
void GiveUpHelper(int job) {
  pipeline.verdict.store(4 * job + kStay, std::memory_order_release);
}

}  // namespace

void PrepareJpegHelper(const JpegDecoderState& state) {
  if (TwoCores() && !state.plainPaths) HelperThread();
}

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
  // Both loops below run at least once.
  const int32_t columns = std::max<int32_t>(1, (frame.frameWidth + mcuWidth - 1) / mcuWidth);
  const int32_t rows = std::max<int32_t>(1, (frame.frameHeight + mcuHeight - 1) / mcuHeight);
  // With a second core the helper decodes ahead, once it is awake.
  const bool helped = UsePipeline(state, columns, rows);
  const int job = helped ? StartHelper(state, columns, rows) : 0;
  bool helperAwaited = helped;
  bool joined = false;
  BlockBits view;
  bool acZero = false;
  int mcu = 0;
  int decoded = 0;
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
      if (helperAwaited &&
          (state.helperFrom < 0 ? pipeline.awake.load(std::memory_order_acquire) == job
                                : mcu == state.helperFrom)) {
        if (state.helperFrom >= 0) WaitPast(pipeline.awake, job - 1);
        helperAwaited = false;
        joined = JoinHelper(state, view, mcu, job);
        decoded = mcu;
      }
      if (joined) {
        pastEnd = DrawHandedMcu(state, mcu, decoded, acZero, mcuX, mcuY);
      } else {
        DecodeMcu(state, view);
        DrawMcu(state, mcuX, mcuY);
        CountRestartInterval(state, view);
        pastEnd = state.stream.pastEnd;
      }
      ++mcu;
      mcuX += mcuWidth;
      if (mcuX >= frame.frameWidth || pastEnd || KeyWaiting(KeyPoll::kAtWork)) break;
    }
    mcuY += mcuHeight;
    if (mcuY >= frame.frameHeight || pastEnd || KeyWaiting(KeyPoll::kAtWork)) break;
  }
  if (joined) {
    EndHelper(state, job);
  } else {
    TakeBlockBits(state.stream, view);
    if (helperAwaited) GiveUpHelper(job);
  }
}
