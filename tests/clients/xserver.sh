# Shared by the scripts that run a real xboard: the tool lookup, a virtual X server, the failure
# count and the cleanup of xboard's process group and the work folder. Source it after setting
# nothing; it sets work, xvfb_pid, xboard_pid, keep and failures. Files are kept when keep=1 or
# KEEP_MATCH_FILES is set.
PATH=$PATH:/usr/games
find_tool() { command -v "$1" 2>/dev/null || { echo "SKIP: $1 is not installed" >&2; return 1; }; }

work=$(mktemp -d)
xvfb_pid=
xboard_pid=
keep=0
cleanup() {
  # xboard runs in a session of its own, so its group holds it and the engines it started.
  if [ -n "$xboard_pid" ]; then
    kill -TERM -- "-$xboard_pid" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 -- "-$xboard_pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL -- "-$xboard_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$keep" = 1 ] || [ -n "${KEEP_MATCH_FILES:-}" ]; then echo "files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A virtual X server of the given screen size on a free display number, which it writes to the
# descriptor it is given; sets display, or exits 77 (skipped) when the server does not start.
start_xvfb() {
  "$1" -displayfd 3 -nolisten tcp -screen 0 "$2" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(head -1 "$work/display")
  [ -n "$display" ] || { echo "SKIP: Xvfb did not start"; tail -3 "$work/xvfb.log"; exit 77; }
}
