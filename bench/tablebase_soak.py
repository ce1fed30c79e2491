#!/usr/bin/env python3
"""Sessions of a hostile user's tablebase paths through the real binary, for a sanitizer build.

bench/tablebase_soak.py [--engine BUILD/tavin] [--sessions N] [--jobs J] [--seed S]

Each session is a new engine on a pipe: UCI (or now and then xboard) lines that set SyzygyPath
among the project's 3- and 4-piece tables, copies of them with files cut, inverted at random
places or replaced by random bytes, folders of random bytes named as tables, paths with empty
parts, folders named twice or written another way, folders that do not exist and the empty
path, with Threads from 1 to 4, between searches of endings (depth, movetime, infinite and
ponder searches stopped at random). Counted: crashes (an exit status other than 0), sanitizer
reports, hangs (no bestmove or no exit in time), illegal best moves (Stockfish lists the legal
ones) and lines of the probing library's own in the output. The exit status is 0 when all are 0.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "tests", "data", "syzygy")

FENS = [
    "8/8/8/3k4/8/8/8/KQ6 w - - 0 1",
    "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
    "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",
    "4k3/8/8/3K4/4P3/8/8/8 b - - 0 1",
    "7r/8/8/3k4/8/8/3K4/R7 w - - 0 1",
    "6rk/8/8/8/3p4/8/3R4/K7 w - - 0 1",
    "8/8/8/3k4/8/1b6/8/K7 w - - 0 1",
    "8/4k3/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/3k4/8/3P4/3K4 w - - 12 40",
    "r3k3/8/8/8/8/8/8/4K3 b q - 0 1",
    "8/8/4k3/8/2n5/8/8/KR6 w - - 0 1",
    "8/8/8/8/8/5k2/4q3/6K1 w - - 0 1",
    "1k6/8/1K6/8/8/8/8/7Q w - - 0 1",
    "8/P7/8/8/8/8/k7/2K5 w - - 0 1",
]

LIBRARY_LINES = ("Corrupted", "Incomplete", "munmap", "Found ", "Could not map")
SANITIZER_LINES = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer")


def damaged_copy(rng, base, name):
    """A copy of the tables with one to three files damaged at random."""
    folder = os.path.join(base, name)
    shutil.copytree(TABLES, folder)
    files = sorted(os.listdir(folder))
    for table in rng.sample(files, rng.randint(1, 3)):
        path = os.path.join(folder, table)
        data = bytearray(open(path, "rb").read())
        kind = rng.choice(["cut", "flip", "random", "empty", "grow"])
        if kind == "cut":
            data = data[: rng.randrange(len(data))]
        elif kind == "flip":
            at = rng.randrange(len(data))
            for i in range(at, min(len(data), at + rng.choice([1, 8, 50]))):
                data[i] ^= 0xFF
        elif kind == "random":
            data = bytearray(rng.randbytes(len(data)))
        elif kind == "empty":
            data = bytearray()
        else:
            data += rng.randbytes(64)
        open(path, "wb").write(bytes(data))
    return folder


def junk_folder(rng, base, name):
    folder = os.path.join(base, name)
    os.makedirs(folder)
    for table in rng.sample(sorted(os.listdir(TABLES)), 4):
        open(os.path.join(folder, table), "wb").write(rng.randbytes(rng.choice([80, 208, 2000, 7824])))
    return folder


class LegalMoves:
    """The legal moves of a position, from Stockfish's perft 1."""

    def __init__(self):
        self.process = subprocess.Popen(["/usr/games/stockfish"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.cache = {}
        self.lock = threading.Lock()

    def of(self, fen):
        with self.lock:
            if fen not in self.cache:
                self.process.stdin.write("position fen %s\ngo perft 1\n" % fen)
                moves = set()
                for line in self.process.stdout:
                    if line.startswith("Nodes searched"):
                        break
                    if ":" in line and " " not in line.split(":")[0]:
                        moves.add(line.split(":")[0])
                self.cache[fen] = moves
            return self.cache[fen]


def session_lines(rng, folders):
    """The lines of one session, and the FEN of each search in order."""
    def path():
        parts = []
        for _ in range(rng.randint(1, 3)):
            folder = rng.choice(folders)
            parts.append(folder + rng.choice(["", "/", "/.", "//"]) if folder else "")
        text = ":".join(parts)
        return text + rng.choice(["", "", ":", "::"]) if rng.random() < 0.8 else rng.choice(["<empty>", "", ":"])

    xboard = rng.random() < 0.2
    lines = ["xboard", "protover 2", "post"] if xboard else ["uci"]
    searches = []
    for _ in range(rng.randint(2, 7)):
        step = rng.random()
        if step < 0.45:
            if xboard:
                lines.append(rng.choice(["egtpath syzygy ", "option SyzygyPath="]) + path())
            else:
                lines.append("setoption name SyzygyPath value " + path())
        elif step < 0.55:
            threads = rng.randint(1, 4)
            lines.append("cores %d" % threads if xboard else "setoption name Threads value %d" % threads)
        else:
            fen = rng.choice(FENS)
            if xboard:
                lines += ["new", "force", "setboard " + fen, "sd %d" % rng.randint(2, 8), "go"]
                searches.append((fen, "move"))
                lines.append("ping %d" % len(searches))
            else:
                lines.append("position fen " + fen)
                kind = rng.choice(["depth", "movetime", "infinite", "ponder"])
                if kind == "depth":
                    lines.append("go depth %d" % rng.randint(2, 9))
                elif kind == "movetime":
                    lines.append("go movetime %d" % rng.randint(10, 150))
                else:
                    lines.append("go " + kind)
                    lines.append(("sleep %d" % rng.randint(5, 100)))
                    lines.append(rng.choice(["stop", "ponderhit", "stop"]) if kind == "ponder" else "stop")
                    if kind == "ponder" and lines[-1] == "ponderhit":
                        lines.append("sleep 50")
                        lines.append("stop")
                searches.append((fen, "bestmove"))
                lines.append("isready")
    lines.append("quit")
    return lines, searches


def run_session(engine, rng, base, index, legal, counts, failures):
    work = os.path.join(base, "s%d" % index)
    os.makedirs(work)
    folders = [TABLES, damaged_copy(rng, work, "d1"), damaged_copy(rng, work, "d2"), junk_folder(rng, work, "j"),
               os.path.join(work, "missing"), ""]
    lines, searches = session_lines(rng, folders)
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               cwd=work)
    # The output as it comes, so that each search is answered before the next line goes.
    output = bytearray()
    arrived = threading.Condition()

    def read_output():
        for chunk in iter(lambda: process.stdout.read1(65536), b""):
            with arrived:
                output.extend(chunk)
                arrived.notify_all()
        with arrived:
            arrived.notify_all()

    def wait_for(count, keyword):
        # The count-th answer of the search keyword, within a minute.
        deadline = time.time() + 60
        with arrived:
            while output.count(b"\n" + keyword.encode() + b" ") < count and time.time() < deadline:
                if process.poll() is not None and process.stdout.closed:
                    return
                arrived.wait(0.5)

    errors = []
    reader = threading.Thread(target=read_output)
    error_reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    error_reader.start()
    answered = 0
    try:
        for line in lines:
            if line.startswith("sleep "):
                time.sleep(int(line.split()[1]) / 1000)
                continue
            process.stdin.write((line + "\n").encode())
            process.stdin.flush()
            if line == "isready" or line.startswith("ping "):
                answered += 1
                wait_for(answered, searches[answered - 1][1] if answered <= len(searches) else "bestmove")
        process.stdin.close()
        status = process.wait(timeout=120)
    except (BrokenPipeError, OSError):
        status = process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    reader.join()
    error_reader.join()
    out = ("\n" + bytes(output).decode(errors="replace"))
    err = (errors[0] if errors else b"").decode(errors="replace")
    problems = []
    if status is None:
        problems.append("hang")
    elif status != 0:
        problems.append("crash (status %d)" % status)
    if any(word in err for word in SANITIZER_LINES):
        problems.append("sanitizer report")
    if any(word in out or word in err for word in LIBRARY_LINES):
        problems.append("library message")
    keyword = searches[0][1] if searches else "bestmove"
    moves = [line.split()[1] for line in out.splitlines() if line.startswith(keyword + " ") and len(line.split()) > 1]
    if status is not None and len(moves) != len(searches):
        problems.append("hang (%d answers to %d searches)" % (len(moves), len(searches)))
    for (fen, _), move in zip(searches, moves):
        allowed = legal.of(fen)
        if move not in allowed and not (not allowed and move in ("(none)", "0000")):
            problems.append("illegal move %s in %s" % (move, fen))
    with counts["lock"]:
        counts["sessions"] += 1
        for problem in problems:
            kind = problem.split(" (")[0].split(" ")[0] if not problem.startswith("illegal") else "illegal"
            kind = {"library": "library", "sanitizer": "report"}.get(kind, kind)
            counts[kind] = counts.get(kind, 0) + 1
        if problems:
            failures.append((index, problems, lines, err[-3000:], out[-1500:]))
        if counts.get("show"):
            print(out)
            print(err)
    shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(ROOT, "build-sanitize", "tavin"))
    parser.add_argument("--sessions", type=int, default=500)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", type=int, default=-1, help="run this session alone and print its output")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    if not os.path.exists("/usr/games/stockfish"):
        print("no Stockfish at /usr/games/stockfish: nothing to judge the moves")
        return 77
    base = tempfile.mkdtemp(prefix="tavin-tb-soak-")
    legal = LegalMoves()
    counts = {"lock": threading.Lock(), "sessions": 0, "show": args.only >= 0}
    failures = []
    next_index = [0]
    index_lock = threading.Lock()
    started = time.time()

    def worker():
        while True:
            with index_lock:
                index = next_index[0]
                next_index[0] += 1
            if index >= args.sessions or (args.only >= 0 and index > 0):
                return
            if args.only >= 0:
                index = args.only
            run_session(args.engine, random.Random(args.seed * 1000003 + index), base, index, legal, counts,
                        failures)

    workers = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    shutil.rmtree(base, ignore_errors=True)
    for index, problems, lines, err, out in sorted(failures, key=lambda f: f[0])[:5]:
        print("session %d: %s" % (index, ", ".join(problems)))
        print("  " + "\n  ".join(lines))
        print("  output ends:\n" + out)
        if err.strip():
            print(err)
    kinds = ["crash", "report", "hang", "illegal", "library"]
    print("%d sessions in %.0f s: %s" % (counts["sessions"], time.time() - started,
                                         ", ".join("%d %s" % (counts.get(k, 0), k) for k in kinds)))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
