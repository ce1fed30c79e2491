#!/usr/bin/env bash
# make EXE=NAME in a fresh clone, as distributed testing frameworks build an engine on machines
# that have only make and a compiler: NAME appears beside the Makefile, its bench ends with the
# line they read, and make clean leaves the clone as git made it. The machine is one of:
#   clang: GoogleTest and Google Benchmark hidden, CXX=clang++ (its profile-guided build). First a
#     configure that fails, then make run, which must build and start the engine once it is mended;
#     then make install and make uninstall into a staging folder (the profile-guided build, which
#     make EXE=NAME then takes without building again), and the manual page renders cleanly.
# (A machine without cmake is the OpenBench worker's of tests/install/openbench_test.py.)
set -euo pipefail
machine=$1
source_dir=$2
command -v git > /dev/null && git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1 ||
  { echo "not a git checkout: skipped"; exit 77; }
clone=$(mktemp -d)
trap 'rm -rf "$clone"' EXIT
git clone -q "$source_dir" "$clone/tavin"
log=$clone/build.log
fail() { tail -20 "$log"; echo "$1"; exit 1; }
# Two build jobs, the processors that ctest gives the test.
make_args=(-C "$clone/tavin" EXE=Tavin-test JOBS=2)
case $machine in
  clang)
    command -v clang++ > /dev/null || { echo "no clang++: skipped"; exit 77; }
    hidden="--no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
    ! make -s -C "$clone/tavin" engine CMAKE_FLAGS="-DTAVIN_PGO=wrong" > "$log" 2>&1 ||
      fail "a configure with a wrong setting succeeded"
    answer=$(echo quit | make -s -C "$clone/tavin" run JOBS=2 CMAKE_FLAGS="$hidden" 2> "$log") ||
      fail "make run failed after a failed configure"
    grep -q "GoogleTest not found" "$log" || grep -q "GoogleTest not found" <<< "$answer" ||
      fail "no line says that the tests are not built"
    make_args+=(CXX=clang++ CMAKE_FLAGS="$hidden")
    stage=$clone/stage
    make -s "${make_args[@]}" install PREFIX=/opt/tavin DESTDIR="$stage" > "$log" 2>&1 || fail "make install failed"
    test -x "$stage/opt/tavin/bin/tavin" || fail "binary not installed"
    test -f "$stage/opt/tavin/share/man/man6/tavin.6" || fail "manual page not installed"
    answer=$(printf 'uci\nquit\n' | "$stage/opt/tavin/bin/tavin")
    grep -q '^uciok$' <<< "$answer" || fail "installed binary does not answer"
    make -s "${make_args[@]}" uninstall PREFIX=/opt/tavin DESTDIR="$stage"
    test ! -e "$stage/opt/tavin/bin/tavin" || fail "binary left behind"
    test ! -e "$stage/opt/tavin/share/man/man6/tavin.6" || fail "manual page left behind"
    rm -rf "$stage"
    if command -v groff > /dev/null; then
      warnings=$(groff -man -Tutf8 -ww "$clone/tavin/tavin.6" 2>&1 > /dev/null)
      [ -z "$warnings" ] || fail "groff warnings: $warnings"
    fi
    ;;
  *) echo "unknown machine $machine"; exit 2 ;;
esac
make -s "${make_args[@]}" > "$log" 2>&1 || fail "make EXE=Tavin-test failed"
test -x "$clone/tavin/Tavin-test" || fail "no Tavin-test beside the Makefile"
if [ "$machine" = clang ]; then
  grep -q "no profile-guided build here" "$log" && fail "clang made no profile-guided build"
  grep -q "Building" "$log" && fail "make EXE=NAME built again after make install"
fi
last=$("$clone/tavin/Tavin-test" bench < /dev/null | tail -1)
[[ "$last" =~ ^3899329\ nodes\ [0-9]+\ nps$ ]] || { echo "bench ends with: $last"; exit 1; }
# Every file a build made but the engine asked for is ignored by git, and make clean removes it.
made=$(git -C "$clone/tavin" status --porcelain --untracked-files=all | grep -v '^?? Tavin-test$' || true)
[ -z "$made" ] || { echo "files git does not ignore: $made"; exit 1; }
make -s "${make_args[@]}" clean
leftovers=$(git -C "$clone/tavin" status --porcelain --ignored --untracked-files=all)
[ -z "$leftovers" ] || { echo "make clean left: $leftovers"; exit 1; }
echo "exe ok"
