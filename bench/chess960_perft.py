#!/usr/bin/env python3
"""Perft of the Chess960 suite against Stockfish's in one run: bench/chess960_perft.py [ENGINE...]

Every line of tests/data/chess960.epd (a position and its counts ";D1 20 ;D2 400 ...") is given
to each engine over UCI (UCI_Chess960 on, "position fen ...", "go perft N" for every depth of the
line), the engines taking turns line by line. Prints, per engine, the counts that differ from the
file's, the nodes and the time summed over the suite, and its speed against Stockfish's (above 1:
faster). The time of each count runs from the go line to its "Nodes searched" line. ENGINE
defaults to build/tavin; STOCKFISH names Stockfish (default /usr/games/stockfish).
"""
import os
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
suite = os.path.join(root, "tests", "data", "chess960.epd")
stockfish = os.environ.get("STOCKFISH", "/usr/games/stockfish")
engines = sys.argv[1:] or [os.path.join(root, "build", "tavin")]
engines.append(stockfish)


class Engine:
    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.read_until("readyok")
        self.nodes = self.seconds = self.wrong = 0

    def send(self, line):
        self.process.stdin.write(line + "\n")

    def read_until(self, start):
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit(f"{self.path} ended")
            if line.startswith(start):
                return line

    def perft(self, fen, depth):
        self.send(f"position fen {fen}")
        self.send("isready")
        self.read_until("readyok")
        begin = time.perf_counter()
        self.send(f"go perft {depth}")
        count = int(self.read_until("Nodes searched").split(":")[1])
        self.seconds += time.perf_counter() - begin
        self.nodes += count
        return count

    def quit(self):
        self.send("quit")
        self.process.wait()


players = [Engine(path) for path in engines]
lines = [line.strip() for line in open(suite) if line.strip()]
counts = 0
for number, line in enumerate(lines):
    fen, *fields = [part.strip() for part in line.split(";")]
    for field in fields:
        depth, expected = field[1:].split()
        counts += 1
        order = players if number % 2 == 0 else players[::-1]
        for player in order:
            got = player.perft(fen, int(depth))
            if got != int(expected):
                player.wrong += 1
                print(f"{player.path}: {fen} depth {depth}: {got}, not {expected}")
for player in players:
    player.quit()

reference = players[-1]
print(f"{len(lines)} positions, {counts} counts")
for player in players:
    print(f"{os.path.basename(player.path):12} {player.wrong} wrong  {player.nodes} nodes  {player.seconds:8.2f} s  "
          f"{player.nodes / player.seconds / 1e6:7.1f} Mnps  {reference.seconds / player.seconds:5.2f} x Stockfish")
sys.exit(1 if any(player.wrong for player in players) else 0)
