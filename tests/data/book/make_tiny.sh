#!/usr/bin/env bash
# Builds the tiny opening book of the book tests from its games and dumps its lines for both
# colours with polyglot, the program whose output the tests compare with.
set -euo pipefail
cd "$(dirname "$0")"
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
"$polyglot" make-book -pgn tiny.pgn -bin tiny.bin -min-game 1 >/dev/null
"$polyglot" dump-book -bin tiny.bin -color white -out tiny_white.txt >/dev/null
"$polyglot" dump-book -bin tiny.bin -color black -out tiny_black.txt >/dev/null
