#!/usr/bin/env python3
"""Won endings played out by the engine against itself: bench/tablebase_wins.py [options]

Each line of the EPD file (default bench/tablebase_wins.epd: 40 won 4-piece positions, with the
side to move winning, their DTZ and the length in plies of the tables' own line to mate in c0) is
played out through the xboard protocol at a fixed time a move (default 0.2 s), one engine playing
both sides, until the engine claims the game's end (mate, or a draw by the fifty-move rule,
repetition or material) or 150 plies have gone. A game is converted when the side that was
winning mates. Prints one line a game and the totals: conversions, the mean plies to mate of the
converted games, and the mean of the tables' plies to mate for the same games.

Options: --engine PATH (default build/tavin), --syzygy PATH (default ../shared/data/syzygy
beside the project; "" plays without tables), --seconds S, --jobs N (default 4), --epd FILE.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def play(engine, syzygy, seconds, fen, max_plies=150):
    args = [engine] + (["-syzygy", syzygy] if syzygy else [])
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    send = lambda text: (proc.stdin.write(text), proc.stdin.flush())
    send(f"xboard\nnew\nforce\nsetboard {fen}\nst {seconds}\n")
    claim = re.compile(r"^(1-0|0-1|1/2-1/2) \{([^}]*)\}")
    result, plies = None, 0
    try:
        for ply in range(1, max_plies + 1):
            send(f"go\nping {ply}\n")
            for line in proc.stdout:
                match = claim.match(line)
                if match:
                    result = match.group(0)
                if line.startswith(f"pong {ply}"):
                    break
            plies = ply
            if result:
                break
    finally:
        send("quit\n")
        proc.wait(timeout=10)
    return result or "unfinished", plies


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "tavin"))
    parser.add_argument("--syzygy", default=os.path.join(os.path.dirname(ROOT), "shared", "data", "syzygy"))
    parser.add_argument("--seconds", default="0.2")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--epd", default=os.path.join(ROOT, "bench", "tablebase_wins.epd"))
    options = parser.parse_args()

    games = []
    with open(options.epd) as epd:
        for line in epd:
            if not line.strip():
                continue
            fen = line.split(";")[0].strip()
            ending = re.search(r'id "([^"]*)"', line).group(1)
            dtz, mate = map(int, re.search(r'c0 "dtz (\d+) mate (\d+)"', line).groups())
            games.append((fen, ending, dtz, mate))

    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        results = list(pool.map(lambda g: play(options.engine, options.syzygy, options.seconds, g[0]), games))

    converted, plies, table_plies = 0, 0, 0
    for (fen, ending, dtz, mate), (result, played) in zip(games, results):
        winner = "1-0" if fen.split()[1] == "w" else "0-1"
        won = result.startswith(winner) and "mates" in result
        if won:
            converted += 1
            plies += played
            table_plies += mate
        print(f"{ending:6} dtz {dtz:3} tables' mate {mate:3} plies: {result:40} after {played:3} plies {fen}")
    print(f"converted {converted} of {len(games)}")
    if converted:
        print(f"mean plies to mate {plies / converted:.1f} (the tables' line: {table_plies / converted:.1f})")
    return 0 if converted == len(games) else 1


if __name__ == "__main__":
    sys.exit(main())
