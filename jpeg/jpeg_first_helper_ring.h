// The ring of decoded MCUs between the first-scan path's drawing and its
// helper thread (jpeg_first_helper.cpp is the drawing's side of it,
// jpeg_first_helper_thread.cpp the helper's), and the rule by which they
// share it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "jpeg/jpeg_first_helper.h"
#include "jpeg/jpeg_state.h"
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

// The blocks handed over, a whole number of MCUs of them: 512 MCUs of 4:2:0
// and 4:2:2, 1024 of 4:4:4 and grey. Half of the ring holds 50-100 us of the
// helper's work on photos: enough for the drawing to sleep while the helper
// fills it (JpegEntropyHelper::Nap), and to wake before it is full.
constexpr int kRingBlocks = 3072;
// The MCUs whose samples may be handed over too.
constexpr int kSampleSlots = 1024;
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
// under a microsecond and tells of a batch of them every few microseconds,
// while a busy machine that gives its core to another process does so for
// milliseconds. Spinning, not giving turns up: a turn given up on a busy
// machine is a whole time slice.
constexpr std::chrono::nanoseconds kHelperLate = std::chrono::microseconds(100);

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
  // The drawing, having caught up with the helper, sleeps until `decoded`
  // reaches this (0: it does not): the helper wakes it then, or when it
  // stops short of it.
  alignas(64) std::atomic<int> napUntil{0};
  std::atomic<bool> stop{false};
};

// Where the stream and the scan stand now.
inline JpegScanPoint PointOf(const JpegStream& stream, const JpegScan& scan) {
  return {JpegFilePosition(stream),
          stream.currentByte,
          stream.bitPosition,
          stream.pastEnd,
          stream.segmentBytesRead,
          scan.mcusSinceRestart,
          {scan.dcPredictor[0], scan.dcPredictor[1], scan.dcPredictor[2], scan.dcPredictor[3]}};
}

inline JpegScanPoint& PointAt(JpegHelperRing& p, int mcu) {
  return p.points[mcu & (2 * p.slots - 1)];
}

// The ring of the process: there is one helper thread.
JpegHelperRing& HelperRing();

// The helper thread's loop: job after job, as the drawing starts them.
[[noreturn]] void RunJpegHelper();
