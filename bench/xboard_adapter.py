#!/usr/bin/env python3
"""A UCI front for an engine that speaks xboard only, for tournament managers that speak UCI.

Usage: bench/xboard_adapter.py ENGINE [ARG...]

Starts ENGINE with its arguments, greets it as xboard (protocol 2) and answers the manager over
UCI: "uci", "isready" (through the engine's ping), "position", "go" with the clocks (wtime,
btime, winc, binc) and "quit"; other lines are ignored. Every go sets the engine's board afresh ("new",
"force", "setboard" for a FEN, then the moves), its clock ("level" with the mover's time left and
increment, "time" and "otim") and asks for its move; the engine's "move" comes back as
"bestmove". An engine that resigns instead answers the null move, which the manager scores as
the loss it is.
"""
import subprocess
import sys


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
            tell("new")
            tell("force")
            if fen:
                tell("setboard " + fen)
            for move in moves:
                tell(move)
            seconds = max(1, left // 1000)
            tell(f"level 0 {seconds // 60}:{seconds % 60:02d} {increment / 1000:g}")
            tell(f"time {left // 10}")
            tell(f"otim {int(clock.get(theirs, left)) // 10}")
            tell("go")

            def played(reply):
                if reply.startswith("move "):
                    return reply.split()[1]
                if reply == "resign" or reply.startswith("tellics resign"):
                    return "0000"
                return None

            answer("bestmove " + read_engine(played))
        elif command == "quit":
            break
    tell("quit")
    engine.wait(timeout=5)


if __name__ == "__main__":
    main()
