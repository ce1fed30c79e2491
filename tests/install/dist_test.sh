#!/usr/bin/env bash
# The release packages of make dist: bash dist_test.sh DIST-DIR VERSION. Each package holds what
# the README's list of packages says, and each binary in it, run as on its own system, gives the
# bench signature and the perft counts of the suite's first positions: the ARM64 one under
# qemu-aarch64, the x86-64 one natively and under qemu-x86_64 as a Core 2 (no POPCNT, no SSE4, no
# BMI2), the Windows one under Wine.
set -euo pipefail
dist=$(cd "$1" && pwd)
version=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
suite=$source_dir/tests/data/perftsuite.epd
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
failures=0
fail() { echo "$1"; failures=$((failures + 1)); }

# The README's line for a package: "- `tavin-VERSION-linux.tar.gz`: `a`, `b` ...".
promised() {
  grep -F -- "- \`$1\`:" "$source_dir/README.md" | head -1 | cut -d: -f2- | grep -o '`[^`]*`' | tr -d '`' | sort || true
}
check_contents() {  # PACKAGE-NAME LISTED-FILES
  local expected
  expected=$(promised "$1")
  [ -n "$expected" ] || { fail "the README lists no contents for $1"; return; }
  [ "$expected" = "$2" ] || fail "$1 holds $(echo $2), the README promises $(echo $expected)"
}

# The signature, and each of the first positions' counts to the deepest level of at most 200000;
# run in a subshell of its own, whose failures start at 0.
check_binary() {  # LABEL RUNNER...
  local label=$1
  shift
  local last
  last=$("$@" bench < /dev/null | tail -1)
  [[ "$last" =~ ^3899329\ nodes\ [0-9]+\ nps$ ]] || fail "$label: bench ends with: $last"
  local fen counts depth expected got
  while IFS= read -r line; do
    fen=${line%% ;*}
    counts=$(grep -o ';D[0-9]* [0-9]*' <<< "$line" | awk '$2 <= 200000' | tail -1)
    depth=${counts#;D}; depth=${depth%% *}; expected=${counts##* }
    got=$("$@" "setboard $fen" "perft $depth" < /dev/null | sed -n 's/^ *Nodes: *//p' | tr -d '\r')
    [ "$got" = "$expected" ] || fail "$label: perft $depth of $fen: $got, not $expected"
  done < <(head -6 "$suite")
  [ "$failures" -ne 0 ] || echo "$label: bench and perft ok"
}

# The binaries are checked side by side (each run is one process, most of them under an
# emulator); their lines are printed in order at the end.
checks=() outputs=()
check_in_background() {  # LABEL RUNNER...
  local output=$unpacked/check.${#checks[@]}
  (failures=0; check_binary "$@"; [ "$failures" -eq 0 ]) > "$output" 2>&1 &
  checks+=($!) outputs+=("$output")
}

linux=tavin-$version-linux
if [ -f "$dist/$linux.tar.gz" ]; then
  tar -C "$unpacked" -xzf "$dist/$linux.tar.gz"
  check_contents "tavin-VERSION-linux.tar.gz" "$(ls "$unpacked/$linux" | sort)"
  check_in_background "x86-64" "$unpacked/$linux/tavin-x86-64"
  if command -v qemu-x86_64 > /dev/null; then
    check_in_background "x86-64 on a Core 2" qemu-x86_64 -cpu core2duo "$unpacked/$linux/tavin-x86-64"
  else
    echo "no qemu-x86_64 (Debian: qemu-user): the Core 2 run skipped"
  fi
  if command -v qemu-aarch64 > /dev/null; then
    check_in_background "ARM64" qemu-aarch64 -L /usr/aarch64-linux-gnu "$unpacked/$linux/tavin-arm64"
  else
    echo "no qemu-aarch64 (Debian: qemu-user): the ARM64 run skipped"
  fi
else
  fail "no $dist/$linux.tar.gz"
fi

windows=tavin-$version-windows-x86-64
if [ -f "$dist/$windows.zip" ]; then
  (cd "$unpacked" && unzip -q "$dist/$windows.zip")
  check_contents "tavin-VERSION-windows-x86-64.zip" "$(ls "$unpacked/$windows" | sort)"
  wine=/usr/lib/wine/wine64
  if [ -x "$wine" ]; then
    check_in_background "Windows" env WINEDEBUG=-all "$wine" "$unpacked/$windows/tavin.exe"
  else
    echo "no Wine (Debian: wine64): the Windows run skipped"
  fi
fi
for i in "${!checks[@]}"; do
  wait "${checks[$i]}" || failures=$((failures + 1))
  cat "${outputs[$i]}"
done
[ "$failures" -eq 0 ] || exit 1
echo "dist ok"
