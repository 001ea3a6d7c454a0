// The pieces of the helper that know nothing of its ring: the waits between
// two threads, the cores, and the copies of what crosses between them.
#include "jpeg/jpeg_first_helper_parts.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// The system's wait and wake on a counter, straight: the standard library's
// wait gives turns up several times before it sleeps, each of them a whole
// time slice on a busy machine.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

// Threads asleep on any counter: a counter is published with a system call
// only while there are some, so that most publishing costs none.
std::atomic<int> sleepers{0};

// Sleeps while `counter` holds `value`, until woken or, with a timeout, for
// that long at most.
void SleepOn(const std::atomic<int>& counter, int value, const timespec* timeout = nullptr) {
  syscall(SYS_futex, reinterpret_cast<const int*>(&counter), FUTEX_WAIT_PRIVATE, value, timeout,
          nullptr, 0);
}

}  // namespace

void Wake(std::atomic<int>& counter) {
  syscall(SYS_futex, reinterpret_cast<int*>(&counter), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

void WakeSleepers(std::atomic<int>& counter) {
  // The counter's new value is stored (in sequential order) before the
  // sleepers are counted, and a sleeper is counted before it looks at the
  // counter for the last time: a wait that missed the value is one that this
  // sees.
  if (sleepers.load(std::memory_order_seq_cst) > 0) Wake(counter);
}

void SleepWhile(const std::atomic<int>& counter, int value, std::chrono::nanoseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>((limit - seconds).count())};
  SleepOn(counter, value, &timeout);
}

int WaitWhile(const std::atomic<int>& counter, int value, bool past,
              std::chrono::nanoseconds spin) {
  auto done = [&](int now) { return past ? now > value : now != value; };
  const auto limit = std::chrono::steady_clock::now() + spin;
  for (int round = 1;; ++round) {
    const int now = counter.load(std::memory_order_acquire);
    if (done(now)) return now;
    _mm_pause();
    if (round % 64 == 0 && std::chrono::steady_clock::now() > limit) break;
  }
  sleepers.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const int now = counter.load(std::memory_order_seq_cst);
    if (done(now)) {
      sleepers.fetch_sub(1, std::memory_order_relaxed);
      return now;
    }
    // Returns at once when the counter no longer holds `now`.
    SleepOn(counter, now);
  }
}

int WaitPast(const std::atomic<int>& counter, int value, std::chrono::nanoseconds spin) {
  return WaitWhile(counter, value, true, spin);
}

int SpinPast(const std::atomic<int>& counter, int value, std::chrono::nanoseconds limit) {
  int now = counter.load(std::memory_order_acquire);
  if (now > value) return now;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (int round = 1;; ++round) {
    _mm_pause();
    now = counter.load(std::memory_order_acquire);
    if (now > value) return now;
    if (round % 64 == 0 && std::chrono::steady_clock::now() > end) return now;
  }
}

void Publish(std::atomic<int>& counter, int value) {
  counter.store(value, std::memory_order_seq_cst);
  WakeSleepers(counter);
}

bool TwoCores() {
  // The cores this process may run on, not those of the machine: held to
  // one (taskset, a container's share), a helper would only take turns with
  // the drawing.
  static const bool twoCores = [] {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
      return std::thread::hardware_concurrency() >= 2;
    return CPU_COUNT(&cores) >= 2;
  }();
  return twoCores;
}

namespace {

// The cores this thread may run on, but the one it is on now; false when
// there are none.
bool OtherCores(cpu_set_t* cores) {
  const int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof *cores, cores) != 0) return false;
  CPU_CLR(here, cores);
  return CPU_COUNT(cores) > 0;
}

}  // namespace

void KeepHelperOffThisCore(pthread_t helper) {
  cpu_set_t cores;
  if (OtherCores(&cores)) pthread_setaffinity_np(helper, sizeof cores, &cores);
}

bool StartThreadOffThisCore(void* (*run)(void*), pthread_t* thread) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  cpu_set_t cores;
  if (OtherCores(&cores)) pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const bool started = pthread_create(thread, &attributes, run, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

void TakeChromaOver(const JpegScan& scan, const uint16_t (&columnsRead)[4],
                    const uint8_t (*from)[16][3], McuSamples& to) {
  // Per 16 bytes of a column: the bytes taken over.
  alignas(16) static constexpr uint8_t kChromaBytes[3][16] = {
      {0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0},
      {0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF},
      {0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF}};
  const int bytes = ChromaColumnBytes(scan);
  for (unsigned left = ChromaColumns(scan, columnsRead); left != 0; left &= left - 1) {
    const int x = std::countr_zero(left);
    const uint8_t* source = from[x][0];
    uint8_t* target = to[x][0];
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
