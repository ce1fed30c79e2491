#!/usr/bin/env bash
# Speed comparison of two builds on the same tree: bench/compare.sh [-n ROUNDS] REF [OTHER]
#
# Builds the commit REF (in a temporary worktree) and OTHER (a commit, or the working tree when
# left out) as release builds, runs their search, perft and evaluation benchmarks alternately for
# ROUNDS rounds (default 5; the side that starts alternates from round to round, so a drift of the
# machine's speed falls on both) and prints the median of every figure for both builds, their
# ratio (above 1: OTHER is faster) and both search signatures, which must be equal. The start-up
# times of both engine binaries are taken by the newer side's bench_startup.
#
# Environment: JOBS (build jobs, default 4), CMAKE_FLAGS (passed to both builds),
# COMPARE_DIR (where builds are kept, default build-compare), PROFILE=1 (compare profile-guided
# builds, where the tree has the profile-build target; REF is then built the same way when it can).
set -euo pipefail

rounds=5
while getopts "n:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    *) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
jobs=${JOBS:-4}
store=${COMPARE_DIR:-$root/build-compare}
benches=(bench_search bench_perft bench_eval)
optional=(bench_startup)
mkdir -p "$store"

# build LABEL SOURCE-DIR OUT-DIR: the three benchmark programs of SOURCE-DIR into OUT-DIR.
build() {
  local source=$2 out=$3 tree=$3/tree
  echo "building $1 ..." >&2
  if [ "${PROFILE:-0}" = 1 ] && grep -q '^profile-build:' "$source/Makefile"; then
    make -C "$source" profile-build PROFILE_BUILD="$tree" JOBS="$jobs" CMAKE_FLAGS="${CMAKE_FLAGS:-}" \
      >"$out/build.log" 2>&1 || { tail -20 "$out/build.log" >&2; exit 1; }
  else
    # A kept build folder remembers the options of its last configuration: those go, so that
    # only CMAKE_FLAGS decide how this build is made.
    rm -f "$tree/CMakeCache.txt"
    # shellcheck disable=SC2086
    local targets=(tavin "${benches[@]}")
    for b in "${optional[@]}"; do [ -f "$source/bench/${b#bench_}.cpp" ] && targets+=("$b"); done
    cmake -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DTAVIN_TESTS=OFF ${CMAKE_FLAGS:-} \
      >"$out/build.log" 2>&1 &&
      cmake --build "$tree" -j "$jobs" --target "${targets[@]}" >>"$out/build.log" 2>&1 ||
      { tail -20 "$out/build.log" >&2; exit 1; }
  fi
  cp "$tree/tavin" "$out/tavin"
  for b in "${benches[@]}" "${optional[@]}"; do
    if [ -x "$tree/bench/$b" ]; then cp "$tree/bench/$b" "$out/$b"; fi
  done
}

# prepare REV: prints the folder holding the benchmarks of commit REV, or of the working tree
# when REV is empty. Commits are built once and kept under the store.
prepare() {
  local rev=$1
  if [ -z "$rev" ]; then
    local out=$store/work
    mkdir -p "$out"
    build "the working tree" "$root" "$out"
    echo "$out"
    return
  fi
  local sha
  sha=$(git -C "$root" rev-parse --verify "$rev^{commit}")
  local out=$store/ref-$sha
  [ "${PROFILE:-0}" = 1 ] && out=$out-pgo
  if [ ! -x "$out/bench_eval" ]; then
    mkdir -p "$out"
    local source
    source=$(mktemp -d "${TMPDIR:-/tmp}/tavin-compare.XXXXXX")
    git -C "$root" worktree add --detach "$source" "$sha" >/dev/null 2>&1
    build "$rev (${sha:0:9})" "$source" "$out"
    rm -rf "$out/tree"
    git -C "$root" worktree remove --force "$source"
  fi
  echo "$out"
}

a_label=$1
b_label=${2:-working tree}
a_dir=$(prepare "$1")
b_dir=$(prepare "${2:-}")
results=$(mktemp -d "${TMPDIR:-/tmp}/tavin-results.XXXXXX")
trap 'rm -rf "$results"' EXIT

# The start-up harness of the newer side times both engines.
startup=""
for dir in "$b_dir" "$a_dir"; do
  if [ -x "$dir/bench_startup" ]; then startup=$dir/bench_startup; break; fi
done
if [ -n "$startup" ]; then benches+=(bench_startup); fi

# run SIDE DIR BENCH: one run, its figures appended to results/SIDE as "figure value" lines.
run() {
  local side=$1 dir=$2 bench=$3 json=$results/run.json program=$2/$3
  if [ "$bench" = bench_startup ]; then program=$startup; fi
  TAVIN_ENGINE=$dir/tavin "$program" --benchmark_out="$json" --benchmark_out_format=json \
    >"$results/stdout" 2>&1
  if [ "$bench" = bench_search ]; then
    awk '/^Signature:/ { print "signature", $2 }' "$results/stdout" | tail -1 >>"$results/$side"
  fi
  awk -v bench="$bench" '
    /"name":/ { gsub(/[",]/, "", $2); name = $2; sub(/\/.*/, "", name) }
    /"(nps|Mnps|items_per_second)":/ || (bench == "bench_startup" && /"real_time":/) {
      gsub(/[",:]/, "", $1); gsub(/,/, "", $2)
      if ($1 == "real_time") $1 = "ms"
      printf "%s:%s:%s %s\n", bench, name, $1, $2
    }' "$json" >>"$results/$side"
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  for bench in "${benches[@]}"; do
    if ((round % 2)); then
      run a "$a_dir" "$bench"; run b "$b_dir" "$bench"
    else
      run b "$b_dir" "$bench"; run a "$a_dir" "$bench"
    fi
  done
done

median() {  # figure side
  awk -v f="$1" '$1 == f { print $2 }' "$results/$2" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '\n%-44s %14s %14s %7s\n' "median of $rounds runs" "$a_label" "$b_label" ratio
for figure in $(awk '$1 != "signature" { print $1 }' "$results/a" | awk '!seen[$0]++'); do
  a=$(median "$figure" a)
  b=$(median "$figure" b)
  # for times (ms) the ratio is taken the other way round, so that above 1 is faster too
  awk -v f="$figure" -v a="$a" -v b="$b" 'BEGIN {
    r = f ~ /:ms$/ ? (b > 0 ? a / b : 0) : (a > 0 ? b / a : 0)
    printf "%-44s %14.6g %14.6g %7.3f\n", f, a, b, r }'
done
a_sig=$(awk '$1 == "signature" { print $2 }' "$results/a" | sort -u | tr '\n' ' ')
b_sig=$(awk '$1 == "signature" { print $2 }' "$results/b" | sort -u | tr '\n' ' ')
printf '%-44s %14s %14s %7s\n' "signature" "$a_sig" "$b_sig" \
  "$([ "$a_sig" = "$b_sig" ] && echo equal || echo DIFFER)"
[ "$a_sig" = "$b_sig" ]
