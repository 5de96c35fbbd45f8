#!/usr/bin/env python3
"""Client of the tenheap automation driver (the protocol is in docs/driver.md).

As a library:

    from driver_client import Driver
    with Driver(["--seed", "3", "--scene", "assets/scenes/test_scene.json"]) as game:
        piece = game.request("find", tag="Number")["objects"][0]
        game.request("pointer", action="down", object=piece["id"])
        game.request("advance", frames=10)

From the shell (arguments after "--" go to tenheap, which always gets --drive --headless):

    driver_client.py [--binary PATH] run FILE [-- TENHEAP-ARGS]
        sends each line of FILE (blank lines and lines starting with '#' are skipped) and prints
        each answer line; ends with a quit request unless FILE sent one.
    driver_client.py [--binary PATH] bench [--count N] [--read JSON] [-- TENHEAP-ARGS]
        requests per second for a field read and for advancing one frame, both with requests
        sent ahead of the answers (throughput) and one at a time (round trip).

The binary is --binary, else $TENHEAP_BINARY, else build/apps/tenheap in the repository.
Exit status: tenheap's own, or 1 when it ended before answering.
"""

import argparse
import json
import os
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_READ = {"cmd": "get", "object": {"tag": "MainCamera"}, "component": "Camera",
                "field": "fieldOfView"}


class DriverError(Exception):
    pass


def default_binary():
    return os.environ.get("TENHEAP_BINARY") or os.path.join(REPO, "build", "apps", "tenheap")


class Driver:
    """One tenheap process in drive mode; requests are answered in order."""

    def __init__(self, args=(), binary=None, stderr=None):
        self.binary = binary or default_binary()
        self.proc = subprocess.Popen([self.binary, "--drive", "--headless", *args],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_line(self, line):
        """Sends one raw line and returns the raw answer line (without its newline)."""
        self.write(line)
        return self.read()

    def write(self, line):
        try:
            self.proc.stdin.write(line.encode() + b"\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise DriverError(self._gone()) from None

    def read(self):
        answer = self.proc.stdout.readline()
        if not answer.endswith(b"\n"):
            raise DriverError(self._gone())
        return answer[:-1].decode()

    def request(self, cmd, check=True, **args):
        """Sends {"cmd": cmd, **args}; raises DriverError on an error answer when `check`."""
        answer = json.loads(self.send_line(json.dumps({"cmd": cmd, **args})))
        if check and "error" in answer:
            raise DriverError(f"{cmd}: {answer['error']}")
        return answer

    def close(self, timeout=30):
        """Asks the game to quit (if it still runs) and returns its exit status."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b'{"cmd": "quit"}\n')
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()

    def _gone(self):
        code = self.proc.wait(timeout=30)
        return f"{self.binary} exited with status {code} before answering"


def run(game, path):
    with open(path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip() and not l.lstrip().startswith("#")]
    for line in lines:
        print(game.send_line(line), flush=True)
        try:
            if json.loads(line).get("cmd") == "quit":
                break
        except (ValueError, AttributeError):
            pass  # a malformed line on purpose: the game answered it with an error
    return game.close()


def rate(game, line, count, pipelined):
    """Requests per second for `count` copies of `line`."""
    start = time.perf_counter()
    if pipelined:
        # A writer thread, so that neither side blocks on a full pipe.
        writer = threading.Thread(target=lambda: [game.write(line) for _ in range(count)])
        writer.start()
        for _ in range(count):
            answer = game.read()
        writer.join()
    else:
        for _ in range(count):
            answer = game.send_line(line)
    seconds = time.perf_counter() - start
    if "error" in json.loads(answer):
        raise DriverError(f"{line} -> {answer}")
    return round(count / seconds)


def bench(game, count, read_request):
    read = json.dumps(read_request)
    frame = json.dumps({"cmd": "advance", "frames": 1})
    figures = {
        "read_per_s": rate(game, read, count, True),
        "read_round_trip_per_s": rate(game, read, count // 4, False),
        "frame_per_s": rate(game, frame, count, True),
        "frame_round_trip_per_s": rate(game, frame, count // 4, False),
        "count": count,
        "read": read_request,
    }
    print(json.dumps(figures, sort_keys=True))
    return game.close()


def main(argv):
    game_args = []
    if "--" in argv:
        split = argv.index("--")
        argv, game_args = argv[:split], argv[split + 1:]
    parser = argparse.ArgumentParser(prog="driver_client.py",
                                     description="Drives tenheap --drive --headless; arguments "
                                                 "after -- go to tenheap.")
    parser.add_argument("--binary", help="the tenheap executable")
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("run", help="send the request lines of a file").add_argument("file")
    b = sub.add_parser("bench", help="requests per second")
    b.add_argument("--count", type=int, default=100000)
    b.add_argument("--read", type=json.loads, default=DEFAULT_READ, help="the read request (JSON)")
    options = parser.parse_args(argv)
    try:
        game = Driver(game_args, options.binary)
        if options.command == "run":
            return run(game, options.file)
        return bench(game, max(options.count, 4), options.read)
    except (DriverError, OSError) as e:
        print(f"driver_client: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
