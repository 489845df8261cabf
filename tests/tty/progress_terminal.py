#!/usr/bin/env python3
"""The meter of a long job: seen at a terminal, erased before a message and at the end, and never
a byte anywhere else.

    tests/tty/progress_terminal.py BIN_DIR

Runs the tools at a pseudo-terminal through script(1). TALLY_PROGRESS_DELAY=0 lets a small job
show the line, so each run takes a moment. Exits 77 (skipped) when script(1) is missing.
"""
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

BIN = os.path.abspath(sys.argv[1])
faults = []

# A drawn line: a carriage return, the line, no line break; an erased one: spaces between returns.
LINE = re.compile(rb"\r([a-z]+: [a-z]+, [^\r\n]*?, \d+%, [^\r\n]*?)(?= *\r)")
ERASE = re.compile(rb"\r +\r")


def check(what, ok):
    if not ok:
        faults.append(what)


def run(args, env=None, cwd=None, stderr_file=None):
    """The tool with standard error a file: returns (stdout, stderr) bytes."""
    with open(stderr_file, "w+b") as err:
        out = subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=err).stdout
        err.seek(0)
        return out, err.read()


def at_terminal(command, env, cwd):
    """What a terminal shows of the command, run with every standard stream on it."""
    got = subprocess.run(["script", "-q", "-e", "-c", command, "/dev/null"], env=env, cwd=cwd,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return got.stdout


def ends_erased(text):
    """Every drawn line is erased before the next text and at the end."""
    last = None
    for m in LINE.finditer(text):
        last = m
    if last is None:
        return False
    rest = text[last.end():]
    e = ERASE.match(rest.lstrip(b" "))
    return e is not None and len(e.group(0)) - 2 >= len(last.group(1))


def messages_on_clean_lines(text):
    """A message never starts where a drawn line stands: each is preceded by an erase or a break."""
    for m in re.finditer(rb"(\t\(Writing output to|Determinant|Covariance|ERROR)", text):
        before = text[:m.start()]
        if LINE.search(before) and not (before.endswith(b"\n") or ERASE.search(before[-200:]) and
                                        before.rstrip(b" ").endswith(b"\r")):
            return False
    return True


def main():
    if shutil.which("script") is None:
        print("script(1) not installed: skipped")
        sys.exit(77)
    tmp = tempfile.mkdtemp(prefix="tally-progress-")
    try:
        rng = random.Random(27)
        n = 160
        with open(os.path.join(tmp, "m.dat"), "w") as f:
            f.write("!<Type> Real, Matrix[%d,%d] </Type>\n" % (n, n))
            for i in range(n):
                for j in range(n):
                    f.write("%d\t%d\t%.6g\n" % (i, j, rng.random() + (n if i == j else 0)))
        # Its last row all zeros: the last step prints its messages while the line shows.
        with open(os.path.join(tmp, "m.dat")) as f, open(os.path.join(tmp, "z.dat"), "w") as z:
            for line in f:
                z.write(line if not line.startswith("%d\t" % (n - 1)) else "%d\t%s\t0\n" % (n - 1, line.split("\t")[1]))
        with open(os.path.join(tmp, "v.cpx"), "w") as f:
            f.write("!<Type> Complex Vector </Type>\n")
            for _ in range(400000):
                f.write("%.6g %.6g\n" % (rng.random(), rng.random()))
        base = {k: v for k, v in os.environ.items() if not k.startswith("TALLY_PROGRESS")}
        base.setdefault("TERM", "xterm")
        quick = dict(base, TALLY_PROGRESS_DELAY="0")
        err = os.path.join(tmp, "err")

        def tool(name):
            return os.path.join(BIN, name)

        jobs = [
            # tool, arguments, output file, what its line says
            ("gridrecip", ["m.dat", "m.inv"], "m.inv", [b"gridrecip: loading, ", b" entries, ", b"gridrecip: inverting, step "]),
            ("gridvolume", ["m.dat"], None, [b"gridvolume: eliminating, step "]),
            ("gridrecip", ["z.dat", "z.inv"], "z.inv", [b"gridrecip: inverting, step "]),
            ("modulus", ["v.cpx", "v.mag"], "v.mag", [b"modulus: reading, ", b" MB of "]),
        ]
        for name, args, output, says in jobs:
            first = None
            for threads in ("1", "2", "3", "7", "16"):
                env = dict(base, OMP_NUM_THREADS=threads)
                # The bytes with standard error a file: no meter, and the reference.
                want_out, want_err = run([tool(name)] + args, env=env, cwd=tmp, stderr_file=err)
                check(f"{name}: standard error a file gets nothing", want_err == b"")
                want_file = open(os.path.join(tmp, output), "rb").read() if output else None
                # The meter changes nothing at any thread count, and neither do the threads.
                first = first or (want_out, want_file)
                check(f"{name} ({threads} threads): the same bytes as on one thread", (want_out, want_file) == first)
                for off in ({"TALLY_PROGRESS": "0"}, {}):
                    env = dict(quick, OMP_NUM_THREADS=threads, **off)
                    _, e = run([tool(name)] + args, env=env, cwd=tmp, stderr_file=err)
                    check(f"{name} {off}: standard error a file gets nothing", e == b"")

                # At a terminal the line shows, is erased before each message and at the end,
                # and the output file is the same bytes.
                env = dict(quick, OMP_NUM_THREADS=threads)
                shown = at_terminal(" ".join(shlex.quote(a) for a in [tool(name)] + args), env, tmp)
                for s in says:
                    check(f"{name} ({threads} threads) at a terminal shows {s!r}: {shown[:300]!r}", s in shown)
                check(f"{name} ({threads} threads) at a terminal ends with its line erased", ends_erased(shown))
                check(f"{name} ({threads} threads): messages on clean lines", messages_on_clean_lines(shown))
                if output:
                    check(f"{name} ({threads} threads): the output at a terminal is the same bytes",
                          open(os.path.join(tmp, output), "rb").read() == want_file)
                plain = ERASE.sub(b"", LINE.sub(b"", shown)).replace(b"\r\n", b"\n")
                check(f"{name} ({threads} threads): the terminal's text without the meter is the messages",
                      plain == want_out)

                # TALLY_PROGRESS=0 at a terminal: not a byte of it.
                off = at_terminal(" ".join(shlex.quote(a) for a in [tool(name)] + args),
                                  dict(env, TALLY_PROGRESS="0"), tmp)
                check(f"{name}: TALLY_PROGRESS=0 at a terminal shows no line", LINE.search(off) is None and b"\r\r" not in off
                      and off.replace(b"\r\n", b"\n") == want_out)

                # TALLY_PROGRESS=1 draws on a file too, and changes no other byte.
                got_out, got_err = run([tool(name)] + args, env=dict(env, TALLY_PROGRESS="1"), cwd=tmp, stderr_file=err)
                check(f"{name} ({threads} threads): TALLY_PROGRESS=1 draws on a file: {got_err[:200]!r}", all(s in got_err for s in says))
                check(f"{name}: TALLY_PROGRESS=1 ends erased", ends_erased(got_err))
                check(f"{name}: TALLY_PROGRESS=1 leaves standard output as it was", got_out == want_out)
                if output:
                    check(f"{name}: TALLY_PROGRESS=1 leaves the output as it was",
                          open(os.path.join(tmp, output), "rb").read() == want_file)

        # A job that is over within the delay shows nothing, even where the meter is forced.
        _, e = run([tool("gridrecip"), "m.dat", "m.inv"], env=dict(base, TALLY_PROGRESS="1"), cwd=tmp, stderr_file=err)
        check("a short job shows no line", e == b"")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for fault in faults:
        print("progress: " + fault)
    if faults:
        sys.exit(1)
    print("progress: the meter shows at a terminal only, and erased")


if __name__ == "__main__":
    main()
