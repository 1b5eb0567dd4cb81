#!/usr/bin/env python3
"""Times iconflip and bitrows on large generated inputs against the I/O floor,
and counts the instructions of single-icon runs.

    bench/run.py [--runs N] [--sizes MB,MB,...] [--cpus 0,1]

Builds the Release programs and io_floor first. io_floor empties the output,
reads the input and writes as many bytes as the tool's output has, in 1 MiB
blocks, with no work in between: the cheapest program that does a run's
I/O. Each tool and io_floor run in turns, N pairs after one untimed pair
that warms the cache, all writing over the same output file, as a user's
repeated runs do: emptying a file that the disk is still writing costs a
wait. The pairs take turns in their order too (tool, floor, floor, tool,
tool, floor, ...), so that each program follows itself as often as the
other: a run that follows the floor, which writes faster, finds more of the
last output still to be written back and waits the longer for it, which
strict turns would charge to the tool every time. The table
gives the medians of wall time and of user and system CPU, the tool's median
over the floor's, and the peak memory of the untimed run, as GNU time
(/usr/bin/time) gives it. --cpus pins every run to those processors.

The instruction counts come from valgrind's callgrind, run with an empty
environment (as env -i runs it: the dynamic loader's work grows with the
environment): per value on 10 MB inputs of both tools, and for the example
icon and an icon whose 288 bytes take all 256 values, the worst case for
iconflip's item table, and bitrows on that icon's byte list.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "release")
EXAMPLE = os.path.join(ROOT, "examples", "smiley.xbm")
GNU_TIME = "/usr/bin/time"
XBM_HEADER = "#define big_width 48\n#define big_height 48\nstatic unsigned char big_bits[] = {\n"


def make_byte_list(path, size):
    """iconflip's output: "0xNN," items, six to a line."""
    rng = random.Random(1)
    chunk = "".join(
        "".join("0x%02x," % rng.randrange(256) for _ in range(6)) + "\n" for _ in range(2000))
    with open(path, "w") as out:
        for _ in range(max(1, size // len(chunk))):
            out.write(chunk)


def xbm_rows(values):
    """Values as an XBM file's array lines, twelve to a line."""
    return "".join(
        "   " + ", ".join("0x%02x" % v for v in values[i:i + 12]) + ",\n"
        for i in range(0, len(values), 12))


def make_xbm(path, size):
    rng = random.Random(2)
    chunk = xbm_rows([rng.randrange(256) for _ in range(24000)])
    with open(path, "w") as out:
        out.write(XBM_HEADER)
        for _ in range(max(1, size // len(chunk))):
            out.write(chunk)
        out.write("   0x00 };\n")


def make_all_values_icon(path):
    values = list(range(256)) + list(range(0, 256, 8))
    random.Random(3).shuffle(values)
    with open(path, "w") as out:
        out.write(XBM_HEADER + xbm_rows(values) + "};\n")


class Run:
    def __init__(self, command, cwd):
        start = time.perf_counter()
        with open(os.devnull, "w") as null:
            child = subprocess.Popen(command, cwd=cwd, stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
        self.wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("%s failed with status %d" % (command[0], os.waitstatus_to_exitcode(status)))
        self.user = usage.ru_utime
        self.system = usage.ru_stime


def peak_kib(command, cwd):
    """The most memory the command held, as GNU time reports it. wait4's own
    figure will not do: a child counts the memory of the Python process it
    was started from as well."""
    if not os.path.exists(GNU_TIME):
        Run(command, cwd)
        return None
    report = os.path.join(cwd, "time.out")
    subprocess.run([GNU_TIME, "-f", "%M", "-o", report] + command, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL)
    with open(report) as lines:
        return int(lines.read().split()[-1])


def median(runs, field):
    return statistics.median(getattr(run, field) for run in runs)


def bench_tool(command, output_path, input_path, io_floor, cwd, pairs):
    peak = peak_kib(command, cwd)  # warms the cache and leaves an output to write over
    floor_command = [io_floor, input_path, output_path, str(os.path.getsize(output_path))]
    Run(floor_command, cwd)
    tool_runs, floor_runs = [], []
    for pair in range(pairs):
        if pair % 2 == 0:
            tool_runs.append(Run(command, cwd))
            floor_runs.append(Run(floor_command, cwd))
        else:
            floor_runs.append(Run(floor_command, cwd))
            tool_runs.append(Run(command, cwd))
    return tool_runs, floor_runs, peak


def callgrind(command, cwd):
    out = os.path.join(cwd, "callgrind.out")
    result = subprocess.run([shutil.which("valgrind"), "--tool=callgrind",
                             "--callgrind-out-file=" + out] + command,
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            env={})
    for line in result.stderr.splitlines():
        if "refs:" in line:
            return int(line.split()[-1].replace(",", ""))
    sys.exit("callgrind counted nothing for %s" % command[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=11, help="timed pairs per tool and size")
    parser.add_argument("--sizes", default="1,10,100", help="input sizes in MB")
    parser.add_argument("--cpus", help="processors to run on, such as 0,1")
    args = parser.parse_args()
    if args.cpus:
        os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})

    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "io_floor"], check=True,
                   stdout=subprocess.DEVNULL)
    iconflip = os.path.join(BUILD, "iconflip")
    bitrows = os.path.join(BUILD, "bitrows")
    io_floor = os.path.join(BUILD, "bench", "io_floor")

    work = tempfile.mkdtemp(prefix="bitmap-bench-", dir=os.environ.get("BENCH_DIR"))
    try:
        results = []
        for mb in [int(s) for s in args.sizes.split(",")]:
            size = mb * 1_000_000
            xbm = os.path.join(work, "in-%d.xbm" % mb)
            hex_list = os.path.join(work, "in-%d.txt" % mb)
            byte_list = os.path.join(work, "bytes.txt")
            out_dat = os.path.join(work, "out.dat")
            make_xbm(xbm, size)
            make_byte_list(hex_list, size)
            results.append(("iconflip", mb) + bench_tool(
                [iconflip, xbm, byte_list], byte_list, xbm, io_floor, work, args.runs))
            results.append(("bitrows", mb) + bench_tool(
                [bitrows, hex_list], out_dat, hex_list, io_floor, work, args.runs))
            for path in (xbm, hex_list, byte_list, out_dat):
                os.remove(path)

        print("%d interleaved pairs of runs per line, medians%s" % (
            args.runs, ", on processors " + args.cpus if args.cpus else ""))
        print("%-9s %7s %8s %8s %8s %8s %8s %8s %8s %9s" % (
            "tool", "input", "wall s", "user s", "sys s", "floor s", "f user", "f sys",
            "x floor", "peak KiB"))
        per_mb = {}
        for tool, mb, tool_runs, floor_runs, peak in results:
            wall, floor = median(tool_runs, "wall"), median(floor_runs, "wall")
            print("%-9s %4d MB %8.4f %8.4f %8.4f %8.4f %8.4f %8.4f %8.2f %9s" % (
                tool, mb, wall, median(tool_runs, "user"), median(tool_runs, "system"), floor,
                median(floor_runs, "user"), median(floor_runs, "system"), wall / floor,
                "-" if peak is None else peak))
            per_mb[(tool, mb)] = (wall / mb, peak)
        for tool in ("iconflip", "bitrows"):
            if (tool, 10) in per_mb and (tool, 100) in per_mb:
                growth = per_mb[(tool, 100)][0] / per_mb[(tool, 10)][0]
                print("%s: time per MB at 100 MB / at 10 MB = %.2f" % (tool, growth))
            if (tool, 1) in per_mb and (tool, 100) in per_mb and per_mb[(tool, 1)][1] is not None:
                print("%s: peak memory at 100 MB - at 1 MB = %d KiB" % (
                    tool, per_mb[(tool, 100)][1] - per_mb[(tool, 1)][1]))

        if shutil.which("valgrind") is None:
            print("\nvalgrind not found: no instruction counts")
            return
        print("\ninstructions per value on 10 MB inputs (valgrind --tool=callgrind, env -i):")
        xbm, hex_list = os.path.join(work, "per-value.xbm"), os.path.join(work, "per-value.txt")
        make_xbm(xbm, 10_000_000)
        make_byte_list(hex_list, 10_000_000)
        for tool, command, path in (("iconflip", [iconflip, xbm, "bytes.txt"], xbm),
                                    ("bitrows", [bitrows, hex_list], hex_list)):
            with open(path) as text:
                values = text.read().count("0x")
            print("  %-9s %6.2f  (%s values)" % (
                tool, callgrind(command, work) / values, "{:,}".format(values)))
        print("\ninstructions for one 48 x 48 icon (valgrind --tool=callgrind, env -i):")
        shutil.copy(EXAMPLE, os.path.join(work, "smiley.xbm"))
        make_all_values_icon(os.path.join(work, "all-values.xbm"))
        for icon in ("smiley", "all-values"):
            subprocess.run([iconflip, icon + ".xbm", icon + ".txt"], cwd=work, check=True)
            print("  %-10s iconflip %9s   bitrows on its byte list %9s" % (
                icon, "{:,}".format(callgrind([iconflip, icon + ".xbm", "icon.txt"], work)),
                "{:,}".format(callgrind([bitrows, icon + ".txt"], work))))
        if shutil.which("xbmtopbm"):
            print("  xbmtopbm (netpbm) on smiley: {:,}".format(
                callgrind(["xbmtopbm", "smiley.xbm"], work)))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
