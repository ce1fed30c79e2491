#!/usr/bin/env python3
"""How the parallel search scales: time to a fixed depth, depth reached in a fixed time, and
nodes per second, at several thread counts, for one or more engine builds side by side.

Usage: bench/threads_scaling.py [--engine NAME=PATH]... [--threads 1,2,4,8] [--depth 14]
                                [--movetime 2000] [--hash 256] [--positions FILE] [--count N]

Every position of FILE (default bench/threads_positions.epd: 24 middlegame positions, each 12
plies of the engine's own play after an opening of bench/strength_openings.epd) is searched over
UCI from a fresh table ("ucinewgame", then "isready"): once with "go depth DEPTH", timed from the
go line to the bestmove line, and once with "go movetime MOVETIME", whose last report gives the
depth reached and the nodes per second. --depth 0 or --movetime 0 leaves that part out. Prints,
per engine and thread count, the geometric mean and the median time to depth with their speed-up
over the engine's first thread count, the mean depth reached, and the nodes per second with its
ratio. Run it under taskset on idle cores: the figures are wall-clock times.
"""
import argparse
import os
import statistics
import subprocess
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Engine:
    def __init__(self, path, threads, hash_mb):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)
        self.send("uci")
        self.read_until("uciok")
        self.send(f"setoption name Threads value {threads}")
        self.send(f"setoption name Hash value {hash_mb}")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("the engine ended before " + prefix)
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def search(self, fen, go):
        self.send("ucinewgame")
        self.send("isready")
        self.read_until("readyok")
        self.send(f"position fen {fen}")
        start = time.monotonic()
        self.send(go)
        lines = self.read_until("bestmove")
        elapsed = time.monotonic() - start
        final = [line.split() for line in lines if line.startswith("info depth")][-1]
        depth = int(final[final.index("depth") + 1])
        nps = int(final[final.index("nps") + 1]) if "nps" in final else 0
        return elapsed, depth, nps

    def close(self):
        self.send("quit")
        self.process.wait()


def geometric_mean(values):
    return statistics.geometric_mean(values) if values else 0.0


def engine_arguments(description, threads, hash_mb):
    """A parser with the arguments that every thread benchmark takes: the builds, the thread
    counts and the table size."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--engine", action="append", help="NAME=PATH (default: this build)")
    parser.add_argument("--threads", default=threads)
    parser.add_argument("--hash", type=int, default=hash_mb)
    return parser


def engines_and_threads(args):
    """The (name, path) of each build, and the thread counts, as the arguments give them."""
    engines = [entry.split("=", 1) for entry in (args.engine or ["tavin=" + os.path.join(root, "build", "tavin")])]
    return engines, [int(count) for count in args.threads.split(",")]


def main():
    parser = engine_arguments(__doc__.split("\n")[0], "1,2,4,8", 256)
    parser.add_argument("--depth", type=int, default=14)
    parser.add_argument("--movetime", type=int, default=2000)
    parser.add_argument("--positions", default=os.path.join(root, "bench", "threads_positions.epd"))
    parser.add_argument("--count", type=int, default=0, help="only the first N positions")
    args = parser.parse_args()
    engines, threads = engines_and_threads(args)
    fens = [" ".join(line.split()[:4]) + " 0 1" for line in open(args.positions) if line.strip()]
    if args.count:
        fens = fens[:args.count]
    print(f"{len(fens)} positions, go depth {args.depth}, go movetime {args.movetime}, Hash {args.hash}")
    print(f"{'engine':>10} {'thr':>4} {'ttd geo s':>10} {'x':>6} {'ttd med s':>10} {'x':>6} "
          f"{'depth':>6} {'nps':>10} {'x':>6}")
    for name, path in engines:
        first = None
        for count in threads:
            engine = Engine(path, count, args.hash)
            times, depths, rates = [], [], []
            for fen in fens:
                if args.depth:
                    times.append(engine.search(fen, f"go depth {args.depth}")[0])
                if args.movetime:
                    _, depth, nps = engine.search(fen, f"go movetime {args.movetime}")
                    depths.append(depth)
                    rates.append(nps)
            engine.close()
            row = (geometric_mean(times), statistics.median(times) if times else 0.0,
                   statistics.mean(depths) if depths else 0.0, statistics.mean(rates) if rates else 0.0)
            first = first or row
            ratio = lambda a, b: a / b if b else 0.0
            print(f"{name:>10} {count:>4} {row[0]:>10.3f} {ratio(first[0], row[0]):>6.2f} {row[1]:>10.3f} "
                  f"{ratio(first[1], row[1]):>6.2f} {row[2]:>6.2f} {row[3]:>10.0f} {ratio(row[3], first[3]):>6.2f}",
                  flush=True)


if __name__ == "__main__":
    main()
