#!/usr/bin/env python3
"""How late the answers to a fixed time per move come, idle and on a busy machine.

Usage: bench/movetime_latency.py [--engine build/tavin] [--movetime 200] [--moves 200]
                                 [--load N]...

Plays MOVES moves of a game of the engine against itself over UCI ("go movetime MOVETIME" for
every move, the game started again from the start position when it ends), and times each answer
from the go line to its bestmove line, as a tournament manager times it. With --load N, N busy
processes (a loop each) run beside it; --load may be given several times, for one run each
(default: 0, then twice the machine's processors). Prints, per run, the answer times' minimum,
median, 99th percentile and maximum, and the answers that came after MOVETIME.
"""
import argparse
import multiprocessing
import os
import subprocess
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def busy():
    while True:
        pass


def answer_times(engine, movetime, moves):
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        process.stdin.write(line + "\n")
        process.stdin.flush()

    def read_until(prefix):
        while True:
            line = process.stdout.readline()
            if not line:
                raise SystemExit("the engine ended before " + prefix)
            if line.startswith(prefix):
                return line

    send("uci")
    read_until("uciok")
    send("ucinewgame")
    send("isready")
    read_until("readyok")
    times, game = [], []
    while len(times) < moves:
        send("position startpos" + (" moves " + " ".join(game) if game else ""))
        start = time.monotonic()
        send(f"go movetime {movetime}")
        move = read_until("bestmove").split()[1]
        if move == "(none)" or len(game) >= 300:
            game = []
            continue
        times.append((time.monotonic() - start) * 1000)
        game.append(move)
    send("quit")
    process.wait()
    return sorted(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default=os.path.join(root, "build", "tavin"))
    parser.add_argument("--movetime", type=int, default=200)
    parser.add_argument("--moves", type=int, default=200)
    parser.add_argument("--load", type=int, action="append")
    args = parser.parse_args()
    loads = args.load or [0, 2 * os.cpu_count()]
    print(f"go movetime {args.movetime}, {args.moves} answers a run, {os.cpu_count()} processors")
    print(f"{'load':>5} {'min':>8} {'median':>8} {'p99':>8} {'max':>8} {'late':>5}  (ms)")
    for load in loads:
        workers = [multiprocessing.Process(target=busy, daemon=True) for _ in range(load)]
        for worker in workers:
            worker.start()
        try:
            times = answer_times(args.engine, args.movetime, args.moves)
        finally:
            for worker in workers:
                worker.terminate()
        n = len(times)
        late = sum(t > args.movetime for t in times)
        print(f"{load:>5} {times[0]:8.1f} {times[n // 2]:8.1f} {times[min(n - 1, n * 99 // 100)]:8.1f} "
              f"{times[-1]:8.1f} {late:>5}")


if __name__ == "__main__":
    main()
