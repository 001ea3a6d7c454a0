// The helper thread of the first-scan path: it waits for a job, answers the
// drawing's pings, and decodes the MCUs of the scan ahead of the drawing
// into the ring until the scan is done, it is told to stop or the drawing
// takes the stream back.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_first_entropy.h"
#include "jpeg/jpeg_first_helper_parts.h"
#include "jpeg/jpeg_first_helper_ring.h"
#include "jpeg/jpeg_reconstruct.h"

namespace {

using Ring = JpegHelperRing;

Ring ring;

// A helper made late sleeps as one that has no core would.
void BeLate() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 10'000 && jpegHelperHeld.load(std::memory_order_acquire); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// How long the helper spins for the job of a later picture.
constexpr std::chrono::nanoseconds kNextJobSpin = std::chrono::microseconds(20);

// The lines of a slot that the helper writes were last read by the
// drawing's core, which holds them: they are asked for, to be written, this
// many MCUs before the helper writes them, so that its writes need not wait
// for them (a quarter less of the helper's time on a 4:2:2 photo, with cores
// apart); only those of MCUs that the drawing is done with, as far as the
// helper knows, so as not to take lines from it that it is about to read.
constexpr int kWriteAhead = 8;

inline void PrefetchForWriting(const void* line) {
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(line)));
}

void PrefetchSlotForWriting(const Ring& p, int slot) {
  PrefetchForWriting(&p.mcus[slot]);
  const HandedBlock* blocks = &p.blocks[slot * p.blocksPerMcu];
  for (int b = 0; b < p.blocksPerMcu; ++b) {
    PrefetchForWriting(blocks[b].ac);
    PrefetchForWriting(blocks[b].ac + 32);
  }
}

// The component the helper starts reconstructing an MCU from, `ahead` MCUs
// ahead of the drawing (negative once the drawing has said it needs no
// more); none while `napped`: a drawing that napped until the helper was
// ahead is the quicker of the two.
int HandedFrom(const Ring& p, const JpegScan& scan, int64_t ahead, bool napped) {
  const int none = scan.componentCount + 1;
  if (!p.job.handsSamples || napped || 2 * ahead <= p.slots) return none;
  return scan.componentCount == 1 || 4 * ahead > 3 * int64_t{p.slots} ? 1 : 2;
}

// Tells the drawing that the MCUs before `mcu` are handed over, with the
// stream and the scan as they stand before `mcu` (the view's bits taken
// first), and wakes it when it naps until there, or `last` tells that the
// helper stops here. False when the drawing has taken the stream back
// meanwhile.
bool PublishDecoded(Ring& p, int mcu, JpegStream& stream, const JpegScan& scan, BlockBits& view,
                    int& published, int& woken, bool last = false) {
  TakeBlockBits(stream, view);
  PointAt(p, mcu) = PointOf(stream, scan);
  int expected = published;
  if (!p.decoded.compare_exchange_strong(expected, mcu, std::memory_order_seq_cst,
                                         std::memory_order_relaxed))
    return false;
  WakeSleepers(p.decoded);
  // `decoded` is stored before `napUntil` is read, and the drawing stores
  // `napUntil` before it reads `decoded` (both in sequential order): a nap
  // that began too late to see this value is one that this sees.
  const int napUntil = p.napUntil.load(std::memory_order_seq_cst);
  if (napUntil != 0 && (mcu >= napUntil || last) &&
      p.napUntil.exchange(0, std::memory_order_relaxed) != 0) {
    Wake(p.decoded);
    woken = mcu;
  }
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
  // Where the helper last woke the drawing from a nap (none: a ring before
  // the first MCU).
  int woken = mcu - p.slots;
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
        if (!PublishDecoded(p, mcu, stream, scan, view, published, woken)) return;
        drawn = WaitPast(p.drawn, mcu - p.slots);
        // The drawing stops the helper before it says that everything is
        // drawn (INT_MAX), to end any wait: nothing more is wanted.
        if (p.stop.load(std::memory_order_acquire)) {
          TakeBlockBits(stream, view);
          return;
        }
      }
      if (mcu == job.lateFrom) BeLate();
      // The drawing's progress and the stop share a cache line that the
      // drawing's core writes: looked at once a batch.
      if (mcu % kBatch == 0) {
        // The progress first: a stop comes before the progress that ends the
        // helper's waits, so it is seen with it.
        drawn = std::max(drawn, p.drawn.load(std::memory_order_acquire));
        if (p.stop.load(std::memory_order_acquire)) {
          TakeBlockBits(stream, view);
          return;
        }
      }
      const int slot = mcu & (p.slots - 1);
      if (mcu + kWriteAhead - drawn < p.slots)
        PrefetchSlotForWriting(p, (mcu + kWriteAhead) & (p.slots - 1));
      const int from = HandedFrom(p, scan, mcu - drawn, mcu - woken < p.slots);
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
        PublishDecoded(p, mcu + 1, stream, scan, view, published, woken, true);
        return;
      }
      if ((mcu + 1) % kBatch == 0 &&
          !PublishDecoded(p, mcu + 1, stream, scan, view, published, woken))
        return;
    }
  }
  PublishDecoded(p, mcu, stream, scan, view, published, woken, true);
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

// The slots of a photo's scan: 512 or 1024 (2048 only for a grey picture
// that the window shows whole).
constexpr int kTouchedSlots = 1024;

// The pages of the ring that a photo's scan writes, written once while the
// drawing reads the file's headers, before the first job comes: a first
// write to a page is a fault, 1-2 us under a virtual machine, which the
// helper would otherwise take while the drawing waits for its MCUs.
void TouchRing(Ring& p) {
  auto touch = [](void* start, size_t bytes) {
    volatile char* bytesOf = static_cast<char*>(start);
    for (size_t i = 0; i < bytes; i += 4096) bytesOf[i] = 0;
  };
  touch(p.blocks, sizeof p.blocks);
  touch(p.mcus, sizeof p.mcus[0] * kTouchedSlots);
  touch(p.points, sizeof p.points[0] * 2 * kTouchedSlots);
}

}  // namespace

std::atomic<bool> jpegHelperHeld{false};

JpegHelperRing& HelperRing() {
  return ring;
}

[[noreturn]] void RunJpegHelper() {
  Ring& p = HelperRing();
  TouchRing(p);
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
