// time-run: the wall-clock time of one run of a program, from its start to
// its end, in milliseconds, for bench/run-time-to-picture.sh.
//
//   time-run [--status N] [--peak] [--cpu] INPUT-FILE FOLDER PROGRAM [ARGUMENT...]
//
// The program runs in FOLDER with its standard input from INPUT-FILE (or
// /dev/null for "-") and its output and errors thrown away, so that every
// program measured pays the same for being started. The run must end with
// status 0, or with N when --status N is given. --peak prints the run's
// peak memory (resident set) in KiB after the time. --cpu prints, instead of
// the wall-clock time, the processor time of the whole process (user and
// system, every thread) in milliseconds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int expected = 0;
  bool peak = false;
  bool cpu = false;
  for (;;) {
    if (argc > 2 && std::strcmp(argv[1], "--status") == 0) {
      expected = std::atoi(argv[2]);
      argv[2] = argv[0];
      argv += 2;
      argc -= 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--peak") == 0) {
      peak = true;
      argv[1] = argv[0];
      ++argv;
      --argc;
    } else if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) {
      cpu = true;
      argv[1] = argv[0];
      ++argv;
      --argc;
    } else {
      break;
    }
  }
  if (argc < 4) {
    std::fprintf(
        stderr, "usage: %s [--status N] [--peak] [--cpu] INPUT-FILE FOLDER PROGRAM [ARGUMENT...]\n",
        argv[0]);
    return 2;
  }
  const char* input = std::strcmp(argv[1], "-") == 0 ? "/dev/null" : argv[1];
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input, O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
        chdir(argv[2]) != 0)
      _exit(126);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (cpu) {
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    took = std::chrono::duration<double, std::milli>(ms(usage.ru_utime) + ms(usage.ru_stime));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[3], status);
    return 1;
  }
  if (peak)
    std::printf("%.2f %ld\n", took.count(), usage.ru_maxrss);
  else
    std::printf("%.2f\n", took.count());
  return 0;
}
