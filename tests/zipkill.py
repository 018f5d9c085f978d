#!/usr/bin/env python3
"""Kills pennonix with SIGKILL at random moments while it stamps ZIP comments
in place, many times over, and checks after every kill that every archive is
still readable: unzip -t and zipfile's testzip().

Usage: zipkill.py PROGRAM AREA ITERATIONS CONFIG...

Each configuration names a banner whose first 8 bytes differ from the
others' (and whose length differs a lot), and each run takes one at random
that not every archive holds yet, so every run grows or shrinks comments.
Prints one line of figures; exits non-zero at the first archive that a
reader refuses, naming it.
"""
import glob
import os
import random
import signal
import subprocess
import sys
import time
import zipfile


def run(program, area, config):
    return subprocess.Popen([program, config], cwd=area, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def comment_state(path):
    """'whole' when the comment ends with the file, 'between' when the file
    holds bytes after it (the program died between two writes)."""
    with open(path, "rb") as f:
        data = f.read()
    record = data.rfind(b"PK\x05\x06")
    length = int.from_bytes(data[record + 20:record + 22], "little")
    return "whole" if record + 22 + length == len(data) else "between"


def check(area):
    archives = sorted(glob.glob(os.path.join(area, "*.ZIP")))
    comments = set()
    between = 0
    if not archives:
        sys.exit("no archives in " + area)
    for path in archives:
        # One archive at a time: Debian's unzip, given a wildcard, carries
        # its overlap check from one archive to the next and refuses sound
        # ZIP64 archives after a larger one.
        tested = subprocess.run(["unzip", "-tqq", path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if tested.returncode != 0:
            sys.exit("unzip -t refuses " + path + ":\n" + tested.stdout.decode(errors="replace"))
        with zipfile.ZipFile(path) as z:
            if z.testzip() is not None:
                sys.exit("zipfile refuses " + path)
            comments.add(z.comment[:8])
        between += comment_state(path) == "between"
    return comments, between


def banner_start(config):
    """The first 8 bytes of the banner that the configuration names."""
    with open(config, "rb") as f:
        for line in f:
            if line.upper().startswith(b"BANNERFILE "):
                with open(line[11:].strip(), "rb") as banner:
                    return banner.read(8)
    sys.exit("no BANNERFILE in " + config)


def main():
    program, area, iterations = sys.argv[1], sys.argv[2], int(sys.argv[3])
    configs = sys.argv[4:]
    random.seed(int.from_bytes(os.urandom(4), "little"))
    # The longest whole run gives the span the kills are spread over.
    span = 0.0
    for config in configs:
        start = time.monotonic()
        run(program, area, config).wait()
        span = max(span, time.monotonic() - start)
    starts = {config: banner_start(config) for config in configs}
    held, between = check(area)
    mixed = 0
    for _ in range(iterations):
        config = random.choice([c for c in configs if {starts[c]} != held])
        process = run(program, area, config)
        start = time.monotonic()
        try:
            process.wait(timeout=random.uniform(0.0, span))
            # It ended before the kill: the span follows what a run takes
            # now, on a machine whose load changes.
            span = 0.5 * span + 0.5 * (time.monotonic() - start)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait()
        held, now_between = check(area)
        # The comments change only once every archive of the directory has
        # the bytes of its first step: a kill before that leaves them
        # between two steps, one after it may leave old and new comments.
        mixed += len(held) > 1 or now_between > 0
        between = max(between, now_between)
    print(f"{iterations} kills over a run of {span * 1000:.1f} ms: {mixed} left the area half "
          f"stamped, at most {between} archives caught between two writes")


if __name__ == "__main__":
    main()
