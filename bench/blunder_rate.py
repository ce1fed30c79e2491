#!/usr/bin/env python3
"""Blunders per 100 moves in PGN games, as Tavin's own full-strength search judges them.

Usage: bench/blunder_rate.py [--engine build/tavin] [--depth 8] [--loss 300] [--jobs 4] GAMES.pgn...

Every position of every game is searched with "go depth DEPTH" (a fresh engine table for each
game). A move is a blunder when the score after it, from the mover's side, is at least LOSS
centipawns below the score before it. Scores are held within +-1000 centipawns first (a mate
counts as 1000), so that a won or lost game going on being won or lost is no blunder. The games
are read through pgn-extract (-Wuci), so any PGN that fastchess writes will do. Prints, for each
player name of the PGNs, the moves judged, the blunders and the blunders per 100 moves.
"""
import argparse
import multiprocessing
import os
import re
import subprocess
import sys

CAP = 1000
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def read_games(paths):
    """(white, black, fen, moves) for every game, its moves in coordinates."""
    pgn_extract = "/usr/games/pgn-extract"
    if not os.access(pgn_extract, os.X_OK):
        pgn_extract = "pgn-extract"
    games = []
    for path in paths:
        text = subprocess.run([pgn_extract, "-Wuci", "--nocomments", "-s", path], capture_output=True,
                              text=True, check=True).stdout
        for block in re.split(r"\n\n(?=\[Event )", text.strip()):
            tags = dict(re.findall(r'^\[(\w+) "(.*)"\]$', block, re.M))
            body = "\n".join(line for line in block.splitlines() if not line.startswith("["))
            moves = [word for word in body.split() if re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", word)]
            if moves:
                games.append((tags.get("White", "?"), tags.get("Black", "?"), tags.get("FEN", START), moves))
    return games


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.process.stdin.write(line + "\n")

    def wait(self, word):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            lines.append(line)
            if line.startswith(word):
                return lines

    def score(self, fen, moves, depth):
        """The side to move's score, held within +-CAP."""
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go depth {depth}")
        score = 0
        for line in self.wait("bestmove"):
            found = re.search(r"score (cp|mate) (-?\d+)", line)
            if found:
                value = int(found.group(2))
                score = value if found.group(1) == "cp" else (CAP if value > 0 else -CAP)
        return max(-CAP, min(CAP, score))

    def close(self):
        self.send("quit")
        self.process.wait()


def judge(task):
    """(white moves, white blunders, black moves, black blunders) of one game."""
    engine_path, depth, loss, (white, black, fen, moves) = task
    engine = Engine(engine_path)
    engine.send("ucinewgame")
    scores = [engine.score(fen, moves[:i], depth) for i in range(len(moves) + 1)]
    engine.close()
    white_to_move = fen.split()[1] == "w"
    counts = [0, 0, 0, 0]
    for i in range(len(moves)):
        side = 0 if (i % 2 == 0) == white_to_move else 2
        counts[side] += 1
        if scores[i] - (-scores[i + 1]) >= loss:
            counts[side + 1] += 1
    return white, black, counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(os.path.dirname(__file__), "..", "build", "tavin"))
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--loss", type=int, default=300)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("pgn", nargs="+")
    args = parser.parse_args()
    games = read_games(args.pgn)
    if not games:
        sys.exit("no games read")
    tasks = [(args.engine, args.depth, args.loss, game) for game in games]
    totals = {}
    with multiprocessing.Pool(args.jobs) as pool:
        for white, black, counts in pool.imap_unordered(judge, tasks):
            for name, moves, blunders in ((white, counts[0], counts[1]), (black, counts[2], counts[3])):
                entry = totals.setdefault(name, [0, 0])
                entry[0] += moves
                entry[1] += blunders
    print(f"{len(games)} games; a blunder loses {args.loss} cp or more at depth {args.depth}")
    print(f"{'player':<24} {'moves':>7} {'blunders':>9} {'per 100':>8}")
    for name, (moves, blunders) in sorted(totals.items()):
        print(f"{name:<24} {moves:>7} {blunders:>9} {100.0 * blunders / max(moves, 1):>8.2f}")


if __name__ == "__main__":
    main()
