#!/usr/bin/env bash
# make install and make uninstall into a staging directory, and the manual page renders cleanly.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The installed binary is the profile-guided one, built here in a folder of the test's build, with
# the two processors that ctest gives the test: more would slow the timed games running beside it.
make -s -C "$source_dir" install JOBS=2 PROFILE_BUILD="$build_dir/profile-install" PREFIX=/opt/tavin \
  DESTDIR="$stage" > /dev/null
test -x "$stage/opt/tavin/bin/tavin" || { echo "binary not installed"; exit 1; }
test -f "$stage/opt/tavin/share/man/man6/tavin.6" || { echo "manual page not installed"; exit 1; }
answer=$(printf 'uci\nquit\n' | "$stage/opt/tavin/bin/tavin")
grep -q '^uciok$' <<< "$answer" || { echo "installed binary does not answer"; exit 1; }

make -s -C "$source_dir" uninstall PREFIX=/opt/tavin DESTDIR="$stage"
test ! -e "$stage/opt/tavin/bin/tavin" || { echo "binary left behind"; exit 1; }
test ! -e "$stage/opt/tavin/share/man/man6/tavin.6" || { echo "manual page left behind"; exit 1; }

if command -v groff > /dev/null; then
  warnings=$(groff -man -Tutf8 -ww "$source_dir/tavin.6" 2>&1 > /dev/null)
  [ -z "$warnings" ] || { echo "groff warnings: $warnings"; exit 1; }
fi
echo "install ok"
