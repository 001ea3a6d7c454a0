#!/usr/bin/env bash
# Runs one fuzz target for a given time:
#   run-target.sh <target program> <seconds> <work folder> <seed folder>...
# The work folder keeps the corpus the target grows (and starts from again
# on the next run) and any finding: a crash, leak, undefined behaviour or
# input slower than FUZZ_TIMEOUT seconds (default 10) is written there and
# ends the run with status 1. Prints the executions and coverage at the end.
set -euo pipefail

# The whole script is one function, read before it runs: a run lasts long,
# and bash would otherwise read an edited file at its old position.
main() {
  if (($# < 3)); then
    echo "usage: $0 <target program> <seconds> <work folder> <seed folder>..." >&2
    exit 2
  fi
  program=$1
  seconds=$2
  work=$3
  shift 3
  local here
  here=$(cd "$(dirname "$0")" && pwd)
  name=$(basename "$program" _fuzz)

  # The largest input each target takes: room for the biggest seed.
  case $name in
    jpeg) max_len=65536 ;;
    dxf) max_len=16384 ;;
    md2) max_len=131072 ;;
    *) max_len=65536 ;;
  esac
  options=()
  [[ -f $here/$name.dict ]] && options+=("-dict=$here/$name.dict")

  mkdir -p "$work/corpus" "$work/findings"
  log=$work/log.txt
  seeds=()
  for folder in "$@"; do [[ -d $folder ]] && seeds+=("$folder"); done

  # Qt's readers may ask for a large buffer at once because a file's header
  # says so (the ICNS reader up to 4 GiB for one entry of a 100-byte file).
  # Natively that costs next to nothing: the memory is reserved and never
  # touched, or the allocation fails and Qt turns that into an exception the
  # browser handles. Under AddressSanitizer every such request costs a second
  # or more, and the fuzzer would spend its time there. So for the picture
  # target a request above 64 MiB fails, as it could on a small machine.
  allocation=allocator_may_return_null=0
  [[ $name == picture ]] && allocation=allocator_may_return_null=1:max_allocation_size_mb=64
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:$allocation}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}

  status=0
  "$program" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" \
    -report_slow_units="${FUZZ_SLOW:-10}" -rss_limit_mb=2560 -max_len=$max_len \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "${options[@]}" \
    "$work/corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?

  # The summary: libFuzzer's last status line and its final figures.
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  slow=$(grep -c '^Slowest unit' "$log" || true)
  echo "$name: $runs executions in ${seconds} s ($speed/s); $last; slow inputs reported: $slow"
  if ((status != 0)); then
    echo "$name: the target failed (status $status); its log ends:" >&2
    tail -n 60 "$log" >&2
    ls -l "$work/findings" >&2
    exit 1
  fi
}
main "$@"
exit
