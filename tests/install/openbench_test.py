"""The engine built and benched by OpenBench's own worker code, as an OpenBench worker does it.

python3 openbench_test.py SOURCE-DIR: the commit checked out in SOURCE-DIR, packed as a zip like the
source archive a worker downloads, is served over HTTP on this machine; the worker's
utils.prepare_engine unpacks it with Python's zipfile (no run bits survive) and runs make EXE=NAME
in it, and bench.run_benchmark reads the node count from the engine's bench. The client is found
in the folder that TAVIN_OPENBENCH names, else in ../shared/third_party/openbench beside the source
or one level above; without it the test is skipped (exit code 77).
"""
import functools
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading

SIGNATURE = 3899329
SKIPPED = 77


def find_client(source):
    candidates = [os.environ.get("TAVIN_OPENBENCH", "")]
    candidates += [source.parent / "shared/third_party/openbench",
                   source.parent.parent / "shared/third_party/openbench"]
    for candidate in candidates:
        if candidate and (pathlib.Path(candidate) / "Client/utils.py").is_file():
            return pathlib.Path(candidate) / "Client"
    return None


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    client = find_client(source)
    if client is None:
        print("OpenBench's client not found: skipped")
        return SKIPPED
    if subprocess.run(["git", "-C", source, "rev-parse", "--git-dir"], capture_output=True).returncode:
        print("not a git checkout: skipped")
        return SKIPPED
    sys.path.insert(0, str(client))
    try:
        import bench
        import utils
    except ImportError as error:
        print(f"OpenBench's client cannot be loaded ({error}): skipped")
        return SKIPPED
    # The worker kills a stalled bench with pkill -f, which could reach other processes here.
    utils.kill_process_by_name = lambda name: None
    # Two build jobs, the processors that ctest gives the test, after the worker's own make -j.
    worker_command = utils.makefile_command
    utils.makefile_command = lambda *args: worker_command(*args) + ["JOBS=2"]

    with tempfile.TemporaryDirectory() as temp:
        temp = pathlib.Path(temp)
        served = temp / "served"
        served.mkdir()
        subprocess.run(["git", "-C", source, "archive", "--format=zip", "--prefix=Tavin-main/",
                        "-o", served / "main.zip", "HEAD"], check=True)
        handler = functools.partial(QuietHandler, directory=str(served))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/main.zip"
        engines = temp / "Engines"
        engines.mkdir()
        try:
            name = utils.prepare_engine("Tavin", None, "main", url, "", str(engines / "Tavin-main"), False)
        except utils.OpenBenchBuildFailedException as error:
            print(error.logs[-3000:])
            print("the build failed")
            return 1
        finally:
            server.shutdown()
        os.chdir(engines)
        nps, nodes = bench.run_benchmark(name, 1, 1, SIGNATURE)
        print(f"{name}: bench {nodes} nodes, {nps} nps")
    return 0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    sys.exit(main())
