// The pieces of the JPEG decoder's helper that know nothing of its ring:
// the waits between two threads, the cores they run on, and the copies of
// the coefficients and samples that cross between them.
#pragma once

#include <immintrin.h>
#include <pthread.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_state.h"

// --- Waits --------------------------------------------------------------------------

// How long a wait spins before it sleeps. The other side is usually a few
// MCUs away, a few microseconds, so a wait spins first; one that lasts longer
// than this means that the other side has no core at the moment (a busy
// machine gave it to another process), and the wait sleeps until it is
// woken. It never gives its turn up while it spins: on a busy machine a
// turn given up is a whole time slice of another process, milliseconds, and
// a thread that spent its share spinning is the last to get a core back,
// for the work it was waiting for and for the process's exit too.
constexpr std::chrono::nanoseconds kSpinLimit = std::chrono::microseconds(100);

// Spins while `counter` holds `value` (or, with `past`, while it is not above
// it) for up to `spin`; then sleeps until it changes. Returns the value that
// ended the wait.
int WaitWhile(const std::atomic<int>& counter, int value, bool past,
              std::chrono::nanoseconds spin = kSpinLimit);
// Waits until `counter` passes `value`.
int WaitPast(const std::atomic<int>& counter, int value,
             std::chrono::nanoseconds spin = kSpinLimit);
// Spins until `counter` passes `value`, for `limit` at most, never giving a
// turn up; returns the value it last saw.
int SpinPast(const std::atomic<int>& counter, int value, std::chrono::nanoseconds limit);
// Stores `value` (in sequential order, which includes release order) and
// wakes the threads that sleep on it.
void Publish(std::atomic<int>& counter, int value);
// Wakes the threads that sleep on `counter`, once a new value is stored in
// sequential order.
void WakeSleepers(std::atomic<int>& counter);
// Sleeps while `counter` holds `value`, until Wake or for `limit` at most:
// a new value alone wakes no one. Such a sleeper is not one that Publish
// wakes.
void SleepWhile(const std::atomic<int>& counter, int value, std::chrono::nanoseconds limit);
// Wakes the threads that sleep on `counter`.
void Wake(std::atomic<int>& counter);

// --- Cores --------------------------------------------------------------------------

// Whether the process may run on a second core.
bool TwoCores();
// The helper runs on any core but the one the program's thread is on now:
// on that one it would take turns with the drawing, which goes on while the
// helper wakes, and slow it down instead of helping. On a busy machine a
// thread made there may even take the drawing's turn as it starts.
void KeepHelperOffThisCore(pthread_t helper);
// Makes a thread that runs `run`, kept off this core from its start; false
// when none could be made.
bool StartThreadOffThisCore(void* (*run)(void*), pthread_t* thread);

// --- What crosses -------------------------------------------------------------------

// The AC coefficients of a block as 16-bit numbers, copied, and as 32-bit
// ones.
inline void CopyAc(const int16_t* from, int16_t* to) {
#pragma GCC unroll 8
  for (int i = 0; i < 64; i += 8)
    _mm_store_si128(reinterpret_cast<__m128i*>(to + i),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
}

inline void UnpackAc(const int16_t* ac, BlockCoefficients& coefficients) {
  for (int i = 0; i < 64; i += 8) {
    const __m128i words = _mm_load_si128(reinterpret_cast<const __m128i*>(ac + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(coefficients + i),
                    _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16));
    _mm_store_si128(reinterpret_cast<__m128i*>(coefficients + i + 4),
                    _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16));
  }
}

// The McuBuffer columns of the chroma that the drawing reads (none in a grey
// picture), and the bytes of each: three per chroma row.
inline unsigned ChromaColumns(const JpegScan& scan, const uint16_t (&columnsRead)[4]) {
  if (scan.componentCount == 1) return 0;
  return columnsRead[2] | columnsRead[3];
}

inline int ChromaColumnBytes(const JpegScan& scan) {
  return 24 * scan.mcuBlocksV[2];
}

// The samples of the McuBuffer columns in `columns` (bit x: column x), three
// bytes for each of the MCU's rows (8 or 16). The copies have a fixed size:
// one of a size known only at run time is a string instruction, slow to
// start for so few bytes.
inline void CopyColumns(unsigned columns, int rows, const uint8_t (*from)[16][3],
                        uint8_t (*to)[16][3]) {
  for (unsigned left = columns; left != 0; left &= left - 1) {
    const int x = std::countr_zero(left);
    if (rows == 16)
      std::memcpy(to[x], from[x], 48);
    else
      std::memcpy(to[x], from[x], 24);
  }
}

// The samples of every component of an MCU that the drawing reads.
inline void CopyMcuSamples(const JpegScan& scan, const uint16_t (&columnsRead)[4],
                           const uint8_t (*from)[16][3], uint8_t (*to)[16][3]) {
  CopyColumns(columnsRead[1] | ChromaColumns(scan, columnsRead), 8 * scan.mcuBlocksV[1], from, to);
}

// Bytes 1 and 2 of each triple (Cb and Cr) of the chroma columns, from what
// the helper handed over; byte 0 (the luma) stays.
void TakeChromaOver(const JpegScan& scan, const uint16_t (&columnsRead)[4],
                    const uint8_t (*from)[16][3], McuSamples& to);
