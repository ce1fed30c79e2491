#!/usr/bin/env bash
# make EXE=NAME in a fresh clone, as distributed testing frameworks build an engine: NAME appears
# beside the Makefile, and its bench ends with the line they read. make clean then removes it and
# the build folders.
set -euo pipefail
source_dir=$1
command -v git > /dev/null && git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1 ||
  { echo "not a git checkout: skipped"; exit 77; }
clone=$(mktemp -d)
trap 'rm -rf "$clone"' EXIT
git clone -q "$source_dir" "$clone/tavin"
# Two build jobs, the processors that ctest gives the test.
make -s -C "$clone/tavin" EXE=Tavin-test JOBS=2 > "$clone/build.log" 2>&1 || { tail -20 "$clone/build.log"; exit 1; }
test -x "$clone/tavin/Tavin-test" || { echo "no Tavin-test beside the Makefile"; exit 1; }
last=$("$clone/tavin/Tavin-test" bench < /dev/null | tail -1)
[[ "$last" =~ ^3899329\ nodes\ [0-9]+\ nps$ ]] || { echo "bench ends with: $last"; exit 1; }

make -s -C "$clone/tavin" clean EXE=Tavin-test
leftovers=$(cd "$clone/tavin" && ls -d build* Tavin-test 2> /dev/null || true)
[ -z "$leftovers" ] || { echo "make clean left: $leftovers"; exit 1; }
echo "exe ok"
