#!/usr/bin/env python3
"""The parallel search as it plays: recorded games replayed with the table kept from move to move.

Usage: bench/threads_replay.py [--engine NAME=PATH]... [--threads 1,4] [--depth 11]
                               [--clock 10000+100] [--hash 64] [--games FILE] [--count N]

Each game of FILE (default bench/threads_games.txt: 12 games of Tavin's own 10+0.1 self-play,
one a line, "FEN | moves" in coordinate notation) is replayed over UCI from "ucinewgame": the
engine searches every position of the first player's side, and its table carries over from one
search to the next, as in a game (a fresh table at every position, as bench/threads_scaling.py
has it, gives the threads more to gain). The moves played are the recorded ones, so every build
and thread count searches the same positions. Each position is searched with "go depth DEPTH"
(the time from the go line to the bestmove line) or, with --clock MS+INC, with the engine's own
clock as a game would run it down: it starts at MS, loses the time each answer took and gains
INC. Only positions from ply 16 on count. Prints, per engine and thread count: the geometric
mean and the mean time a move with the speed-up over the first count, the mean depth of the
last report and its gain over the first count, the geometric mean of the nodes a move (the
whole team's, from the last report that gives them: with threads, the work they repeat shows
as more nodes to the same depth) and the nodes a second over all the moves. Run it under
taskset on idle cores.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from threads_scaling import Engine, engine_arguments, engines_and_threads, root  # noqa: E402

FirstPly = 16


def read_games(path):
    games = []
    for line in open(path):
        if "|" in line:
            fen, moves = line.split("|", 1)
            games.append((fen.strip(), moves.split()))
    return games


def replay(engine, games, depth, clock):
    """Times and depths of the searches of one engine over the games."""
    times, depths, nodes = [], [], []
    for fen, moves in games:
        engine.send("ucinewgame")
        remaining = clock[0] if clock else 0
        for ply in range(0, len(moves), 2):
            engine.send(f"position fen {fen} moves {' '.join(moves[:ply])}")
            engine.send("isready")
            engine.read_until("readyok")
            if clock:
                left = max(int(remaining), 1)
                go = f"go wtime {left} btime {left} winc {clock[1]} binc {clock[1]}"
            else:
                go = f"go depth {depth}"
            start = time.monotonic()
            engine.send(go)
            lines = engine.read_until("bestmove")
            elapsed = time.monotonic() - start
            if clock:
                remaining += clock[1] - elapsed * 1000
            reports = [line.split() for line in lines if line.startswith("info depth")]
            if ply < FirstPly or not reports:
                continue
            times.append(max(elapsed, 1e-4))
            depths.append(int(reports[-1][reports[-1].index("depth") + 1]))
            counted = [report for report in reports if "nodes" in report]
            nodes.append(max(int(counted[-1][counted[-1].index("nodes") + 1]), 1) if counted else 1)
    return times, depths, nodes


def main():
    parser = engine_arguments(__doc__.split("\n")[0], "1,4", 64)
    parser.add_argument("--depth", type=int, default=11)
    parser.add_argument("--clock", default="", help="MS+INC: the engine's own clock instead of a depth")
    parser.add_argument("--games", default=os.path.join(root, "bench", "threads_games.txt"))
    parser.add_argument("--count", type=int, default=0, help="only the first N games")
    args = parser.parse_args()
    engines, threads = engines_and_threads(args)
    clock = tuple(int(part) for part in args.clock.split("+")) if args.clock else None
    if clock is not None and len(clock) != 2:
        raise SystemExit("--clock wants MS+INC, as 10000+100")
    games = read_games(args.games)
    if args.count:
        games = games[:args.count]
    what = f"clock {clock[0]}+{clock[1]} ms" if clock else f"go depth {args.depth}"
    print(f"{len(games)} games, {what}, Hash {args.hash}")
    print(f"{'engine':>10} {'thr':>4} {'moves':>6} {'geo ms':>8} {'x':>6} {'mean ms':>8} {'x':>6} "
          f"{'depth':>6} {'+':>6} {'geo nodes':>10} {'nps':>10}")
    for name, path in engines:
        first = None
        for count in threads:
            engine = Engine(path, count, args.hash)
            times, depths, nodes = replay(engine, games, args.depth, clock)
            engine.close()
            row = (statistics.geometric_mean(times) * 1000, statistics.mean(times) * 1000, statistics.mean(depths))
            first = first or row
            print(f"{name:>10} {count:>4} {len(times):>6} {row[0]:>8.1f} {first[0] / row[0]:>6.2f} {row[1]:>8.1f} "
                  f"{first[1] / row[1]:>6.2f} {row[2]:>6.2f} {row[2] - first[2]:>+6.2f} "
                  f"{statistics.geometric_mean(nodes):>10.0f} {sum(nodes) / sum(times):>10.0f}", flush=True)


if __name__ == "__main__":
    main()
