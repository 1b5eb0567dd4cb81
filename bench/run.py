#!/usr/bin/env python3
"""Times iconflip and bitrows on large generated inputs against the I/O floor,
and counts the instructions of a single-icon run.

    bench/run.py [--runs N] [--sizes MB,MB,...]

Builds the Release programs first. For each input size it prints the median
wall time of N runs, the input's MB/s, the peak resident memory, and the
ratio to the I/O floor measured in the same run: reading the input
(cat INPUT > /dev/null) plus writing a file of the output's size
(head -c BYTES /dev/zero > FILE), in the same directory.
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


def byte_list_lines(count, seed):
    rng = random.Random(seed)
    return ["".join("0x%02x," % rng.randrange(256) for _ in range(6)) + "\n" for _ in range(count)]


def make_byte_list(path, size):
    chunk = "".join(byte_list_lines(2000, 1))
    with open(path, "w") as out:
        for _ in range(max(1, size // len(chunk))):
            out.write(chunk)


def make_xbm(path, size):
    rng = random.Random(2)
    chunk = "".join(
        "   " + ", ".join("0x%02x" % rng.randrange(256) for _ in range(12)) + ",\n"
        for _ in range(2000))
    with open(path, "w") as out:
        out.write("#define big_width 48\n#define big_height 48\n")
        out.write("static unsigned char big_bits[] = {\n")
        for _ in range(max(1, size // len(chunk))):
            out.write(chunk)
        out.write("   0x00 };\n")


def peak_memory(command, cwd):
    """Peak resident KiB of one run, as /usr/bin/time -f %M reports it."""
    report = os.path.join(cwd, "time.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=cwd,
                   stdout=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def wall_time(command, cwd):
    """Wall seconds of one run, started directly so that no wrapper is timed."""
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def io_floor(input_path, output_path, output_bytes, cwd):
    remove(output_path)
    start = time.perf_counter()
    with open(os.devnull, "w") as null:
        subprocess.run(["cat", input_path], stdout=null, check=True)
    with open(output_path, "w") as out:
        subprocess.run(["head", "-c", str(output_bytes), "/dev/zero"], stdout=out, check=True)
    return time.perf_counter() - start


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def bench_tool(command, input_path, output_path, cwd, runs):
    # One run first, untimed, so that the input is cached and the processor
    # is up to speed for every timed run alike; it also measures the memory.
    remove(output_path)
    peak = peak_memory(command, cwd)
    floor_path = output_path + ".floor"
    output_bytes = os.path.getsize(output_path)
    io_floor(input_path, floor_path, output_bytes, cwd)
    times, floors = [], []
    for _ in range(runs):
        remove(output_path)  # both the tool and the floor write a new file
        times.append(wall_time(command, cwd))
        floors.append(io_floor(input_path, floor_path, output_bytes, cwd))
    remove(floor_path)
    return statistics.median(times), statistics.median(floors), peak


def callgrind(command, cwd):
    if shutil.which("valgrind") is None:
        return None
    out = os.path.join(cwd, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + command,
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in result.stderr.splitlines():
        if "refs:" in line:
            return int(line.split()[-1].replace(",", ""))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--sizes", default="1,10,100", help="input sizes in MB")
    args = parser.parse_args()

    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    iconflip = os.path.join(BUILD, "iconflip")
    bitrows = os.path.join(BUILD, "bitrows")

    work = tempfile.mkdtemp(prefix="bitmap-bench-", dir=os.environ.get("BENCH_DIR"))
    try:
        rows = []
        for mb in [int(s) for s in args.sizes.split(",")]:
            size = mb * 1_000_000
            xbm = os.path.join(work, "in-%d.xbm" % mb)
            hex_list = os.path.join(work, "in-%d.txt" % mb)
            make_xbm(xbm, size)
            make_byte_list(hex_list, size)
            byte_list = os.path.join(work, "bytes.txt")
            rows.append(("iconflip", mb, xbm) + bench_tool(
                [iconflip, xbm, byte_list], xbm, byte_list, work, args.runs))
            rows.append(("bitrows", mb, hex_list) + bench_tool(
                [bitrows, hex_list], hex_list, os.path.join(work, "out.dat"), work, args.runs))
            for path in (xbm, hex_list):
                remove(path)

        print("%-9s %7s %10s %9s %9s %10s %8s" % (
            "tool", "input", "median s", "MB/s", "peak KiB", "floor s", "x floor"))
        per_mb = {}
        for tool, mb, path, seconds, floor, peak in rows:
            print("%-9s %5d MB %10.4f %9.1f %9d %10.4f %8.2f" % (
                tool, mb, seconds, mb / seconds, peak, floor, seconds / floor))
            per_mb[(tool, mb)] = (seconds / mb, peak)
        for tool in ("iconflip", "bitrows"):
            if (tool, 10) in per_mb and (tool, 100) in per_mb:
                growth = per_mb[(tool, 100)][0] / per_mb[(tool, 10)][0]
                print("%s: time per MB at 100 MB / at 10 MB = %.2f" % (tool, growth))
            if (tool, 1) in per_mb and (tool, 100) in per_mb:
                print("%s: peak memory at 100 MB - at 1 MB = %d KiB" % (
                    tool, per_mb[(tool, 100)][1] - per_mb[(tool, 1)][1]))

        print("\ninstructions for one 48 x 48 icon (valgrind --tool=callgrind):")
        shutil.copy(EXAMPLE, os.path.join(work, "smiley.xbm"))
        subprocess.run([iconflip, "smiley.xbm", "smiley.txt"], cwd=work, check=True)
        peers = [("iconflip", [iconflip, "smiley.xbm", "icon.txt"]),
                 ("bitrows", [bitrows, "smiley.txt"])]
        if shutil.which("xbmtopbm"):
            peers.append(("xbmtopbm (netpbm)", ["xbmtopbm", "smiley.xbm"]))
        for name, command in peers:
            count = callgrind(command, work)
            print("  %-18s %s" % (name, "{:,}".format(count) if count else "valgrind not found"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
