"""The engine built and benched by OpenBench's own worker code, as an OpenBench worker does it.

python3 openbench_test.py SOURCE-DIR: the commit checked out in SOURCE-DIR, packed as a zip like the
source archive a worker downloads, is served over HTTP on this machine; the worker's
utils.prepare_engine unpacks it with Python's zipfile (no run bits survive) and runs make EXE=NAME
in it, and bench.run_benchmark reads the node count from the engine's bench. The worker has make
and a compiler but no cmake (OpenBench asks for no more), so the engine is built by the Makefile's
own rules, profile-guided. Right after the worker's make, in the unpacked tree: every file the build
made is one that git ignores, and make clean removes them all but NAME. The client is found in the
folder that TAVIN_OPENBENCH names, else in ../shared/third_party/openbench beside the source or one
level above; without it the test is skipped (exit code 77).
"""
import functools
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading

AFTER_BUILD = "--after-build"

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
    # Two build jobs, the processors that ctest gives the test, after the worker's own make -j;
    # the worker's command runs through this file, which checks the tree after it.
    worker_command = utils.makefile_command

    def checked_command(net_path, make_path, out_path, compiler):
        command = worker_command(net_path, make_path, out_path, compiler) + ["JOBS=2"]
        return [sys.executable, __file__, AFTER_BUILD, str(source), out_path, "--"] + command

    utils.makefile_command = checked_command

    with tempfile.TemporaryDirectory() as temp:
        temp = pathlib.Path(temp)
        os.environ["PATH"] = str(path_without(temp / "bin", "cmake"))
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


def path_without(folder, excluded):
    """A folder of links to every program on PATH but EXCLUDED, the first of each name."""
    folder.mkdir()
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            link = folder / entry.name
            if entry.name != excluded and not link.exists() and os.access(entry.path, os.X_OK):
                link.symlink_to(entry.path)
    return folder


def files_below(folder):
    return {str(path.relative_to(folder)) for path in folder.rglob("*") if path.is_file() or path.is_symlink()}


def after_build(source, name, command):
    """The worker's make COMMAND in the unpacked tree (the working folder), then the checks of the
    files it made; exits with the command's status, or 1 when a check fails."""
    tree = pathlib.Path.cwd()
    shipped = files_below(tree) | {name}
    build = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(build.stdout, end="")
    if build.returncode:
        return build.returncode
    if "cmake not found: the engine alone, built by make" not in build.stdout:
        print("FAIL: the engine was not built by the Makefile's own rules")
        return 1
    made = sorted(files_below(tree) - shipped)
    ignored = subprocess.run(["git", "-C", source, "check-ignore", "--no-index", "--stdin"], input="\n".join(made),
                             stdout=subprocess.PIPE, text=True).stdout.split()
    if not made or set(made) - set(ignored):
        print(f"FAIL: files git does not ignore: {sorted(set(made) - set(ignored)) or 'none made'}")
        return 1
    subprocess.run(["make", "-s", "clean"], check=True)
    left = sorted(files_below(tree) - shipped)
    if left:
        print(f"FAIL: make clean left: {left}")
        return 1
    return 0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[1] == AFTER_BUILD and sys.argv[4] == "--":
        sys.exit(after_build(sys.argv[2], sys.argv[3], sys.argv[5:]))
    sys.exit(main())
