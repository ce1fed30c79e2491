#!/usr/bin/env python3
"""OpenBench's own genfens reader (Client/genfens.py) drives the engine as a worker does:
'./ENGINE "genfens N seed S book None " quit' on several processes with their own seeds. Every
process must deliver its N positions (else OpenBench reports it stalled), and each position must be
a FEN that the engine itself reads back as a playable one.

openbench_genfens.py ENGINE SOURCE-DIR: OpenBench's client is looked for as
tests/install/openbench_test.py looks for it (TAVIN_OPENBENCH, else shared/third_party/openbench
one or two folders above SOURCE-DIR); exit code 77 (skipped) where it is absent."""

import io
import os
import pathlib
import subprocess
import sys

SKIPPED = 77

# OpenBench's client is found as the worker test finds it.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'install'))
from openbench_test import find_client  # noqa: E402


def main():
    engine = os.path.abspath(sys.argv[1])
    client = find_client(pathlib.Path(sys.argv[2]).resolve())
    if client is None:
        print("OpenBench's client not found: skipped")
        return SKIPPED
    sys.path.insert(0, str(client))
    import genfens
    import utils
    # The client kills stalled engines with pkill -f: never here.
    utils.kill_process_by_name = lambda name: None

    # The client runs './NAME' in the folder it stands in.
    os.chdir(os.path.dirname(engine))
    book = io.StringIO()
    args = {'N': 6, 'threads': 3, 'seeds': [11, 12, 13], 'book': 'None', 'extra': '',
            'engine': os.path.basename(engine), 'output': book}
    genfens.create_genfens_opening_book(args)
    lines = book.getvalue().splitlines()
    if len(lines) != 18 or len(set(lines)) != 18:
        print('expected 18 different openings, got:\n' + '\n'.join(lines))
        return 1

    # Each EPD line back as a FEN, its counters from hmvc and fmvn: the engine refuses a position
    # it cannot play.
    fens = []
    for line in lines:
        fields = line.replace(';', '').split()
        fens.append(' '.join(fields[:4] + [fields[fields.index('hmvc') + 1], fields[fields.index('fmvn') + 1]]))
    commands = ''.join('setboard %s\nfen\n' % fen for fen in fens) + 'quit\n'
    out = subprocess.run([engine], input=commands, capture_output=True, text=True, timeout=60).stdout
    if 'refused' in out or 'Illegal' in out or any(fen not in out for fen in fens):
        print('the engine refuses an opening:\n' + out)
        return 1
    print('\n'.join(lines))
    return 0


if __name__ == '__main__':
    sys.exit(main())
