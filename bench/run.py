#!/usr/bin/env python3
"""Times iconflip and bitrows on large generated inputs against the I/O floor,
and counts the instructions of their runs.

    bench/run.py [--runs N] [--sizes MB,MB,...] [--cpus 0,1] [--only shapes|instructions]

The method and one run's figures are in bench/README.md.
"""
import argparse
import dataclasses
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
# One line in this many of a worst-case input fails only on its digits.
BAD_LINE_EVERY = 85


def with_bad_lines(lines, bad_every):
    """Every bad_every-th line with its first item's digits made "0x 1", the
    shape of an item of 0x and two hex digits, without the digits."""
    if not bad_every:
        return "".join(lines)
    for i in range(bad_every - 1, len(lines), bad_every):
        start = lines[i].index("0x")
        lines[i] = lines[i][:start] + "0x 1" + lines[i][start + 4:]
    return "".join(lines)


def write_repeated(path, chunk, size, before="", after=""):
    with open(path, "w") as out:
        out.write(before)
        for _ in range(max(1, size // len(chunk))):
            out.write(chunk)
        out.write(after)


def make_byte_list(path, size, bad_every=0):
    """iconflip's output: "0xNN," items, six to a line."""
    rng = random.Random(1)
    lines = ["".join("0x%02x," % rng.randrange(256) for _ in range(6)) + "\n"
             for _ in range(2000)]
    write_repeated(path, with_bad_lines(lines, bad_every), size)


def xbm_rows(values):
    """Values as an XBM file's array lines, twelve to a line."""
    return "".join(
        "   " + ", ".join("0x%02x" % v for v in values[i:i + 12]) + ",\n"
        for i in range(0, len(values), 12))


def make_xbm(path, size, bad_every=0):
    rng = random.Random(2)
    lines = xbm_rows([rng.randrange(256) for _ in range(24000)]).splitlines(keepends=True)
    write_repeated(path, with_bad_lines(lines, bad_every), size, XBM_HEADER, "   0x00 };\n")


def make_all_values_icon(path):
    values = list(range(256)) + list(range(0, 256, 8))
    random.Random(3).shuffle(values)
    with open(path, "w") as out:
        out.write(XBM_HEADER + xbm_rows(values) + "};\n")


@dataclasses.dataclass
class Run:
    wall: float
    user: float
    system: float


def run(command, cwd):
    start = time.perf_counter()
    with open(os.devnull, "w") as null:
        child = subprocess.Popen(command, cwd=cwd, stdout=null)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with status %d" % (command[0], os.waitstatus_to_exitcode(status)))
    return Run(wall, usage.ru_utime, usage.ru_stime)


def peak_kib(command, cwd):
    """The most memory the command held, as GNU time reports it. wait4's own
    figure will not do: a child counts the memory of the Python process it
    was started from as well."""
    if not os.path.exists(GNU_TIME):
        run(command, cwd)
        return None
    report = os.path.join(cwd, "time.out")
    subprocess.run([GNU_TIME, "-f", "%M", "-o", report] + command, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL)
    with open(report) as lines:
        return int(lines.read().split()[-1])


def median(runs, field):
    return statistics.median(getattr(r, field) for r in runs)


@dataclasses.dataclass
class Timing:
    """A tool's runs on one input beside the floor's, taken in turns."""
    tool: str
    input: str
    runs: list
    floor_runs: list
    peak_kib: int

    def wall(self):
        return median(self.runs, "wall")

    def over_floor(self):
        return self.wall() / median(self.floor_runs, "wall")

    def pair_quartiles(self):
        """The first and third quartiles of each pair's own ratio, the
        tool's wall time over the floor's run beside it: how far the load
        moved the ratio while these runs were timed."""
        ratios = [tool.wall / floor.wall for tool, floor in zip(self.runs, self.floor_runs)]
        if len(ratios) < 2:
            return ratios * 2
        quartiles = statistics.quantiles(ratios, n=4)
        return quartiles[0], quartiles[2]


def time_tool(tool, name, command, output_path, input_path, io_floor, cwd, pairs):
    """One untimed run warms the cache and leaves an output to write over;
    then the pairs take turns in their order too (tool, floor, floor, tool,
    ...), so that each program follows itself as often as the other."""
    peak = peak_kib(command, cwd)
    floor_command = [io_floor, input_path, output_path, str(os.path.getsize(output_path))]
    run(floor_command, cwd)
    timing = Timing(tool, name, [], [], peak)
    for pair in range(pairs):
        first, second = (command, floor_command) if pair % 2 == 0 else (floor_command, command)
        for program in (first, second):
            (timing.runs if program is command else timing.floor_runs).append(run(program, cwd))
    return timing


def callgrind(command, cwd):
    """Instructions, counted with an empty environment, as env -i runs a
    program: the dynamic loader's work grows with the environment."""
    out = os.path.join(cwd, "callgrind.out")
    result = subprocess.run([shutil.which("valgrind"), "--tool=callgrind",
                             "--callgrind-out-file=" + out] + command,
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            env={})
    for line in result.stderr.splitlines():
        if "refs:" in line:
            return int(line.split()[-1].replace(",", ""))
    sys.exit("callgrind counted nothing for %s" % command[0])


@dataclasses.dataclass
class Programs:
    iconflip: str
    bitrows: str
    io_floor: str

    def commands(self, xbm, hex_list):
        """Each tool's command on its input, with the file it writes."""
        return (("iconflip", [self.iconflip, xbm, "bytes.txt"], xbm, "bytes.txt"),
                ("bitrows", [self.bitrows, hex_list], hex_list, "out.dat"))


def build():
    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "io_floor", "hardened_floor"],
                   check=True, stdout=subprocess.DEVNULL)
    return Programs(os.path.join(BUILD, "iconflip"), os.path.join(BUILD, "bitrows"),
                    os.path.join(BUILD, "bench", "io_floor"))


def time_inputs(programs, work, sizes, pairs, bad_every=0):
    timings = []
    for mb in sizes:
        xbm, hex_list = os.path.join(work, "in.xbm"), os.path.join(work, "in.txt")
        make_xbm(xbm, mb * 1_000_000, bad_every)
        make_byte_list(hex_list, mb * 1_000_000, bad_every)
        for tool, command, input_path, output in programs.commands(xbm, hex_list):
            timings.append(time_tool(tool, "%d MB" % mb, command, os.path.join(work, output),
                                     input_path, programs.io_floor, work, pairs))
        for path in (xbm, hex_list):
            os.remove(path)
    return timings


def print_timings(timings):
    print("%-9s %7s %8s %8s %8s %8s %8s %8s %8s %10s %9s" % (
        "tool", "input", "wall s", "user s", "sys s", "floor s", "f user", "f sys",
        "x floor", "pairs IQR", "peak KiB"))
    for t in timings:
        print("%-9s %7s %8.4f %8.4f %8.4f %8.4f %8.4f %8.4f %8.2f %10s %9s" % (
            t.tool, t.input, t.wall(), median(t.runs, "user"), median(t.runs, "system"),
            median(t.floor_runs, "wall"), median(t.floor_runs, "user"),
            median(t.floor_runs, "system"), t.over_floor(),
            "%.2f-%.2f" % t.pair_quartiles(), t.peak_kib or "-"))
    by_input = {(t.tool, t.input): t for t in timings}
    for tool in ("iconflip", "bitrows"):
        small, medium, large = (by_input.get((tool, size)) for size in ("1 MB", "10 MB", "100 MB"))
        if medium and large:
            print("%s: time per MB at 100 MB / at 10 MB = %.2f" % (
                tool, large.wall() / 100 / (medium.wall() / 10)))
        if small and large and small.peak_kib and large.peak_kib:
            print("%s: peak memory at 100 MB - at 1 MB = %d KiB" % (
                tool, large.peak_kib - small.peak_kib))


def print_worst_case(programs, work, pairs):
    """Lines that fail only on their digits against ordinary byte lists of
    the same size, in time and in instructions."""
    mb = 18
    print("\none line in %d failing only on its digits, against ordinary lines, %d MB:" % (
        BAD_LINE_EVERY, mb))
    ordinary = {(t.tool): t for t in time_inputs(programs, work, [mb], pairs)}
    worst = {(t.tool): t for t in time_inputs(programs, work, [mb], pairs, BAD_LINE_EVERY)}
    for tool in ("iconflip", "bitrows"):
        print("  %-9s ordinary %.4f s, worst case %.4f s: %.2f times" % (
            tool, ordinary[tool].wall(), worst[tool].wall(),
            worst[tool].wall() / ordinary[tool].wall()))
    if shutil.which("valgrind") is None:
        return
    for bad_every, name in ((0, "ordinary"), (BAD_LINE_EVERY, "worst")):
        xbm, hex_list = os.path.join(work, name + ".xbm"), os.path.join(work, name + ".txt")
        make_xbm(xbm, 2_000_000, bad_every)
        make_byte_list(hex_list, 2_000_000, bad_every)
    for tool, command, _, _ in programs.commands("worst.xbm", "worst.txt"):
        worst_count = callgrind(command, work)
        ordinary_command = [part.replace("worst", "ordinary") for part in command]
        print("  %-9s instructions on 2 MB, worst case over ordinary: %.2f" % (
            tool, worst_count / callgrind(ordinary_command, work)))


# The shapes of lists that people and programs write, each of the same
# SHAPE_VALUES values: a name and the text of values in that shape.
SHAPE_VALUES = 60_000


def lines_of(items, per_line, line_end="\n", indent=lambda line: ""):
    return "".join(indent(i // per_line) + "".join(items[i:i + per_line]) + line_end
                   for i in range(0, len(items), per_line))


def shape_texts(values):
    byte = ["0x%02x," % v for v in values]
    half_blank = ["0x%02x," % v for v in values]
    for i in range(5, len(half_blank), 12):
        half_blank[i] += " "
    return [
        ("ordinary (0xNN, six to a line)", lines_of(byte, 6)),
        ("CR LF line ends, upper-case digits",
         lines_of(["0X%02X," % v for v in values], 6, "\r\n")),
        ("all on one line", "".join(byte)),
        ("all on one line with ', '", " ".join(byte)),
        ("lone CR line ends", lines_of(byte, 6, "\r")),
        ("a trailing blank on half the lines", lines_of(half_blank, 6)),
        ("blanks after some line ends", lines_of(byte, 6, indent=lambda n: " " if n % 3 == 0 else "")),
        ("101 items and one short item a line",
         lines_of([("0x%x," % (v & 15)) if i % 102 == 101 else b
                   for i, (v, b) in enumerate(zip(values, byte))], 102)),
        ("',' and ', ' on alternate lines",
         "".join((" ".join if n % 2 else "".join)(byte[i:i + 6]) + "\n"
                 for n, i in enumerate(range(0, len(byte), 6)))),
        ("lines indented by 0 to 6 blanks in turn", lines_of(byte, 6, indent=lambda n: " " * (n % 7))),
        ("a 3-digit last item on each line",
         lines_of([("0x%03x," % v) if i % 6 == 5 else b
                   for i, (v, b) in enumerate(zip(values, byte))], 6)),
        ("no 0x (NN,)", lines_of(["%02x," % v for v in values], 6)),
        ("one-digit items (0xN,)", lines_of(["0x%x," % (v & 15) for v in values], 6)),
        ("-0xNN,", lines_of(["-0x%02x," % v for v in values], 6)),
        ("one line in %d with 0x 1," % BAD_LINE_EVERY,
         with_bad_lines(lines_of(byte, 6).splitlines(keepends=True), BAD_LINE_EVERY)),
    ] + random_shape_texts(values)


def random_item(rng, value, prefix=True, case=True, digits=True, sign=False):
    """value's item with a prefix of 0x, 0X or none, digits of either case
    and 1 to 8 of them (as many as the value needs at least), and a sign,
    each chosen at random where asked."""
    width = rng.randint(1, 8) if digits else 2
    text = "%0*x" % (width, value)
    if case and rng.random() < 0.5:
        text = text.upper()
    if prefix:
        text = rng.choice(("0x", "0X", "")) + text
    else:
        text = "0x" + text
    if sign:
        text = rng.choice(("", "+", "-")) + text
    return text


def random_shape_texts(values):
    """Shapes that vary at random from line to line and from item to item,
    seeded: blanks, separators, line ends, prefixes, case, signs and digit
    counts chosen for each line or item."""
    def text(seed, line_of, per_line=6):
        rng = random.Random(seed)
        return "".join(line_of(rng, values[i:i + per_line])
                       for i in range(0, len(values), per_line))

    def items(rng, chunk, **chosen):
        return "".join(random_item(rng, v, **chosen) + "," for v in chunk)

    def any_line(rng, chunk):
        line = " " * rng.randint(0, 2)
        for v in chunk:
            line += random_item(rng, v, sign=True) + rng.choice((",", ", ", " ", ";", "\t", ",  "))
        return line + rng.choice(("", " ")) + rng.choice(("\n", "\r\n"))

    return [
        ("lines indented by 0 to 2 blanks at random",
         text(5, lambda rng, c: " " * rng.randint(0, 2) + items(rng, c, prefix=False, case=False,
                                                                 digits=False) + "\n")),
        ("a trailing blank on a random half of the lines",
         text(6, lambda rng, c: items(rng, c, prefix=False, case=False, digits=False)
              + rng.choice(("", " ")) + "\n")),
        ("one item a line, one in %d 0x 1," % BAD_LINE_EVERY,
         "".join(("0x 1,\n" if i % BAD_LINE_EVERY == BAD_LINE_EVERY - 1 else "0x%02x,\n" % v)
                 for i, v in enumerate(values))),
        ("CR LF or LF at random", text(7, lambda rng, c: items(rng, c, prefix=False, case=False,
                                                             digits=False)
                                        + rng.choice(("\n", "\r\n")))),
        ("prefix 0x, 0X or none at random, each item",
         text(8, lambda rng, c: items(rng, c, case=False, digits=False) + "\n")),
        ("1 to 8 digits at random, each item",
         text(9, lambda rng, c: items(rng, c, prefix=False, case=False) + "\n")),
        ("separators at random, each item",
         text(10, lambda rng, c: "".join("0x%02x" % v + rng.choice((",", ", ", " ", ";", "\t"))
                                         for v in c) + "\n")),
        ("everything at random, each line and item", text(11, any_line)),
    ]


def print_shapes(programs, work):
    """Instructions a value of each shape, less an empty run's, and against
    ordinary lines: as a list for bitrows and inside a 48 x 48 XBM for
    iconflip."""
    rng = random.Random(4)
    values = [rng.randrange(256) for _ in range(SHAPE_VALUES)]
    print("\ninstructions a value by the shape of the list, %s values"
          " (valgrind --tool=callgrind, env -i, less an empty run):" % "{:,}".format(SHAPE_VALUES))
    print("  %-48s %9s %6s %9s %6s" % ("shape", "iconflip", "x ord", "bitrows", "x ord"))
    counts = {}
    for tool, command, path, _ in programs.commands("shape.xbm", "shape.txt"):
        for name, text in [("empty", "")] + shape_texts(values):
            with open(os.path.join(work, path), "w") as out:
                out.write(XBM_HEADER + text + "};\n" if tool == "iconflip" else text)
            counts[tool, name] = callgrind(command, work)
    ordinary = None
    for name, _ in shape_texts(values[:12]):
        per_value = {tool: (counts[tool, name] - counts[tool, "empty"]) / SHAPE_VALUES
                     for tool in ("iconflip", "bitrows")}
        ordinary = ordinary or per_value
        print("  %-48s %9.2f %6.2f %9.2f %6.2f" % (
            name, per_value["iconflip"], per_value["iconflip"] / ordinary["iconflip"],
            per_value["bitrows"], per_value["bitrows"] / ordinary["bitrows"]))


def print_instructions(programs, work):
    print("\ninstructions per value on 10 MB inputs (valgrind --tool=callgrind, env -i):")
    xbm, hex_list = os.path.join(work, "per-value.xbm"), os.path.join(work, "per-value.txt")
    make_xbm(xbm, 10_000_000)
    make_byte_list(hex_list, 10_000_000)
    for tool, command, path, _ in programs.commands(xbm, hex_list):
        with open(path) as text:
            values = text.read().count("0x")
        print("  %-9s %6.2f  (%s values)" % (
            tool, callgrind(command, work) / values, "{:,}".format(values)))
    print("\ninstructions for one 48 x 48 icon (valgrind --tool=callgrind, env -i):")
    shutil.copy(EXAMPLE, os.path.join(work, "smiley.xbm"))
    make_all_values_icon(os.path.join(work, "all-values.xbm"))
    for icon in ("smiley", "all-values"):
        subprocess.run([programs.iconflip, icon + ".xbm", icon + ".txt"], cwd=work, check=True)
        print("  %-10s iconflip %9s   bitrows on its byte list %9s" % (
            icon, "{:,}".format(callgrind([programs.iconflip, icon + ".xbm", "icon.txt"], work)),
            "{:,}".format(callgrind([programs.bitrows, icon + ".txt"], work))))
    floor = callgrind([os.path.join(BUILD, "bench", "hardened_floor"), "smiley.xbm", "floor.txt",
                       str(os.path.getsize(os.path.join(work, "smiley.txt")))], work)
    icon = callgrind([programs.iconflip, "smiley.xbm", "icon.txt"], work)
    print("  the hardened floor on smiley (the same I/O in C, with the same flags) %s:"
          " iconflip %.3f times" % ("{:,}".format(floor), icon / floor))
    if shutil.which("xbmtopbm"):
        print("  xbmtopbm (netpbm) on smiley: {:,}".format(
            callgrind(["xbmtopbm", "smiley.xbm"], work)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=11, help="timed pairs per tool and size")
    parser.add_argument("--sizes", default="1,10,100", help="input sizes in MB")
    parser.add_argument("--cpus", help="processors to run on, such as 0,1")
    parser.add_argument("--only", choices=("shapes", "instructions"),
                        help="print the shapes' table, or every instruction count, alone")
    args = parser.parse_args()
    if args.cpus:
        os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})
    programs = build()
    work = tempfile.mkdtemp(prefix="bitmap-bench-", dir=os.environ.get("BENCH_DIR"))
    try:
        if args.only == "shapes":
            print_shapes(programs, work)
            return
        if args.only == "instructions":
            print_instructions(programs, work)
            print_shapes(programs, work)
            return
        print("%d interleaved pairs of runs per line, medians%s" % (
            args.runs, ", on processors " + args.cpus if args.cpus else ""))
        print_timings(time_inputs(programs, work, [int(s) for s in args.sizes.split(",")],
                                  args.runs))
        print_worst_case(programs, work, args.runs)
        if shutil.which("valgrind") is None:
            print("\nvalgrind not found: no instruction counts")
            return
        print_instructions(programs, work)
        print_shapes(programs, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
