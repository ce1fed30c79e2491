#!/usr/bin/env python3
"""A UCI front for an engine that speaks xboard only, for tournament managers that speak UCI.

Usage: bench/xboard_adapter.py ENGINE [ARG...]

Starts ENGINE with its arguments, greets it as xboard (protocol 2) and answers the manager over
UCI: "uci", "isready" (through the engine's ping), "position", "go" with the clocks (wtime,
btime, winc, binc), "ucinewgame" and "quit"; other lines are ignored. A go in the game that the
engine last moved in sends it the moves since its own ("force", the moves); any other sets its
board afresh ("new", "force", "setboard" for a FEN, the moves) and its time control ("level"
with the mover's time left and increment). Then the clocks ("time", "otim") and "go"; the
engine's "move" comes back as "bestmove", in coordinates (an O-O as the king's move). An engine
that resigns instead answers the null move, which the manager scores as the loss it is.
"""
import subprocess
import sys


def uci_move(move, white):
    """The engine's move in UCI's coordinates: castling written as O-O or O-O-O becomes the
    king's move, and a promotion piece is lower case."""
    rank = "1" if white else "8"
    if move.rstrip("+#") in ("O-O", "0-0"):
        return "e" + rank + "g" + rank
    if move.rstrip("+#") in ("O-O-O", "0-0-0"):
        return "e" + rank + "c" + rank
    return move.lower()


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__.split("\n\n")[1])
    engine = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def tell(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()

    def answer(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def read_engine(done):
        while True:
            line = engine.stdout.readline()
            if not line:
                raise SystemExit("the engine ended")
            line = line.strip()
            result = done(line)
            if result is not None:
                return result

    tell("xboard")
    tell("protover 2")
    name = "engine"
    while True:
        line = engine.stdout.readline()
        if not line:
            raise SystemExit("the engine ended")
        if 'myname="' in line:
            name = line.split('myname="')[1].split('"')[0]
        if "done=1" in line:
            break
    tell("easy")
    tell("nopost")
    fen, moves, pings = None, [], 0
    board_fen, board_moves = None, None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command = words[0]
        if command == "uci":
            answer(f"id name {name}")
            answer("uciok")
        elif command == "isready":
            pings += 1
            tell(f"ping {pings}")
            read_engine(lambda reply: True if reply == f"pong {pings}" else None)
            answer("readyok")
        elif command == "ucinewgame":
            board_moves = None
        elif command == "position":
            rest = words[1:]
            moves = rest[rest.index("moves") + 1:] if "moves" in rest else []
            setup = rest[:rest.index("moves")] if "moves" in rest else rest
            fen = " ".join(setup[1:]) if setup and setup[0] == "fen" else None
        elif command == "go":
            clock = dict(zip(words[1::2], words[2::2]))
            white = (fen is None or fen.split()[1] == "w") == (len(moves) % 2 == 0)
            mine, theirs = ("wtime", "btime") if white else ("btime", "wtime")
            increment = int(clock.get("winc" if white else "binc", 0))
            left = int(clock.get(mine, 60000))
            # The same game one move on keeps the engine's board (and its tables): only the
            # moves since its own are sent.
            tell("force")
            if board_moves is not None and fen == board_fen and moves[:len(board_moves)] == board_moves:
                fresh = moves[len(board_moves):]
            else:
                tell("new")
                tell("force")
                if fen:
                    tell("setboard " + fen)
                fresh = moves
                seconds = max(1, left // 1000)
                tell(f"level 0 {seconds // 60}:{seconds % 60:02d} {increment / 1000:g}")
            for move in fresh:
                tell(move)
            tell(f"time {left // 10}")
            tell(f"otim {int(clock.get(theirs, left)) // 10}")
            tell("go")

            def played(reply):
                if reply.startswith("move "):
                    return uci_move(reply.split()[1], white)
                if reply == "resign" or reply.startswith("tellics resign"):
                    return "0000"
                return None

            move = read_engine(played)
            board_fen, board_moves = fen, moves + [move]
            answer("bestmove " + move)
        elif command == "quit":
            break
    tell("quit")
    engine.wait(timeout=5)


if __name__ == "__main__":
    main()
