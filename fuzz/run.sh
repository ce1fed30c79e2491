#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, JOBS at a time, each for SECONDS from the kept inputs
# in CORPUS/TARGET, writing what it finds (and any crash input) under BUILD/work/TARGET.
# Usage: fuzz/run.sh BUILD SECONDS JOBS CORPUS TARGET...
# Each target's output goes to BUILD/work/TARGET.log; a failed target's whole log is printed,
# the last lines (libFuzzer's final figures) of the others. Exits 1 if any target failed.
set -u
build=$(realpath "$1") seconds=$2 jobs=$3 corpus=$(realpath "$4")
shift 4
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

run() {  # TARGET: one fuzz run; its status is the target's
  local target=$1
  mkdir -p "$build/work/$target"
  (cd "$build/work" && "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -max_len=4096 \
    -print_final_stats=1 "$target" "$corpus/$target") >"$build/work/$target.log" 2>&1
}

declare -A pid_of
for target in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$target" &
  pid_of[$target]=$!
done
failed=0
for target in "$@"; do
  if wait "${pid_of[$target]}"; then
    echo "== fuzz_$target: no fault in $seconds s"
    tail -n 12 "$build/work/$target.log"
  else
    echo "== fuzz_$target FAILED"
    cat "$build/work/$target.log"
    failed=1
  fi
done
exit $failed
