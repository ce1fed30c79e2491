#!/usr/bin/env python3
"""A slow link between a front end and an engine: bench/lag_wrapper.py [-l MS] ENGINE [ARG...]

Starts ENGINE with its arguments and sits between it and whatever started the wrapper (a
tournament manager, a GUI). Every line from the front end goes to the engine at once; every line
the engine prints is held back MS milliseconds (default 100, or $LAG) from the moment it was
printed and then passed on, in order, as over a slow network: a bestmove reaches the front end
MS late, and the clock the front end keeps runs on meanwhile. The engine's standard error is
passed through untouched.

The end of the front end's input closes the engine's; SIGINT, SIGTERM, SIGHUP and SIGQUIT are
passed on to the engine; when the engine exits (its output ends), the lines still held are
delivered at their time and the wrapper exits with the engine's status (128 + N for signal N).
If the front end stops reading, the engine's input is closed, so that it can quit, and an engine
still running 2 s later is terminated. Standard library only.
"""

import argparse
import collections
import os
import signal
import subprocess
import sys
import threading
import time

try:
    import ctypes
    LIBC = ctypes.CDLL(None, use_errno=True)
except (ImportError, OSError):
    LIBC = None

FORWARDED_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


def parse_arguments():
    parser = argparse.ArgumentParser(
        prog="lag_wrapper.py",
        description="Holds every line an engine prints back by a lag before passing it on.")
    default_lag = os.environ.get("LAG", "100")
    parser.add_argument("-l", "--lag", type=float, default=float(default_lag),
                        help="milliseconds each line of the engine is held (default: %(default)s)")
    parser.add_argument("engine", help="the engine's command")
    parser.add_argument("arguments", nargs=argparse.REMAINDER, help="its arguments")
    options = parser.parse_args()
    if options.lag < 0:
        parser.error("the lag cannot be negative")
    return options


def die_with_parent():
    """In the engine's process: have it sent SIGTERM should the wrapper die without a word."""
    pr_set_pdeathsig = 1
    try:
        LIBC.prctl(pr_set_pdeathsig, int(signal.SIGTERM), 0, 0, 0)
    except (AttributeError, OSError):  # not Linux: the closed pipes still tell the engine
        pass


class HeldLines:
    """The engine's lines with the moments they may leave, oldest first."""

    def __init__(self):
        self.lines = collections.deque()
        self.ended = False
        self.condition = threading.Condition()

    def put(self, line, due):
        with self.condition:
            self.lines.append((due, line))
            self.condition.notify()

    def end(self):
        with self.condition:
            self.ended = True
            self.condition.notify()

    def take(self):
        """The next line once it is due, or None when the engine's output has ended and
        every line has been taken."""
        with self.condition:
            while not self.lines and not self.ended:
                self.condition.wait()
            if not self.lines:
                return None
            due, line = self.lines.popleft()
        # Lines are due in the order they came, so waiting for this one holds no later one back
        # beyond its own time.
        while True:
            left = due - time.monotonic()
            if left <= 0:
                return line
            time.sleep(left)


def read_lines(fd):
    """Yields the complete lines (with their newline) read from fd, then a last partial line."""
    pending = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except InterruptedError:
            continue
        except OSError:
            chunk = b""
        if not chunk:
            break
        pending += chunk
        while True:
            cut = pending.find(b"\n")
            if cut < 0:
                break
            yield pending[:cut + 1]
            pending = pending[cut + 1:]
    if pending:
        yield pending


def write_all(fd, data):
    while data:
        try:
            written = os.write(fd, data)
        except InterruptedError:
            continue
        data = data[written:]


def stop_engine(engine, grace=2.0):
    """Ends an engine that has not quit within grace seconds of the end of its input: SIGTERM,
    then SIGKILL."""
    for signum in (signal.SIGTERM, signal.SIGKILL):
        try:
            engine.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            try:
                engine.send_signal(signum)
            except OSError:
                return


def main():
    options = parse_arguments()
    lag = options.lag / 1000.0
    command = [options.engine] + options.arguments
    try:
        engine = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  bufsize=0, preexec_fn=die_with_parent)
    except OSError as error:
        print(f"lag_wrapper.py: cannot start {options.engine}: {error}", file=sys.stderr)
        return 127

    def forward(signum, _frame):
        try:
            engine.send_signal(signum)
        except OSError:
            pass

    for signum in FORWARDED_SIGNALS:
        signal.signal(signum, forward)

    engine_in = engine.stdin.fileno()
    engine_out = engine.stdout.fileno()
    front_in = sys.stdin.fileno()
    front_out = sys.stdout.fileno()
    held = HeldLines()
    input_lock = threading.Lock()

    def close_engine_input():
        with input_lock:
            if not engine.stdin.closed:
                try:
                    engine.stdin.close()
                except OSError:
                    pass

    def to_engine():
        # The front end's lines, passed on as they come; its end closes the engine's input.
        try:
            for line in read_lines(front_in):
                with input_lock:
                    if engine.stdin.closed:
                        break
                    write_all(engine_in, line)
        except OSError:  # the engine has gone (broken pipe)
            pass
        close_engine_input()

    def from_engine():
        for line in read_lines(engine_out):
            held.put(line, time.monotonic() + lag)
        held.end()

    # Daemon threads: a front end that never closes its end does not keep the wrapper alive
    # after the engine has exited.
    threading.Thread(target=to_engine, daemon=True).start()
    threading.Thread(target=from_engine, daemon=True).start()

    front_gone = False
    while True:
        line = held.take()
        if line is None:
            break
        if front_gone:
            continue
        try:
            write_all(front_out, line)
        except OSError:
            # Nobody reads any more: the engine is told by the end of its input, and its output
            # is drained until it exits; one that does not is stopped.
            front_gone = True
            close_engine_input()
            threading.Thread(target=stop_engine, args=(engine,), daemon=True).start()

    status = engine.wait()
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    # Straight out: a thread may still be blocked reading a front end that never closes.
    os._exit(main())
