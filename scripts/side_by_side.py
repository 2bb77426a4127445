#!/usr/bin/env python3
"""Side by side on one simulated PLC over a pseudo-terminal: rk27poll (the driver, merged plan,
blockSize 32) against a libmodbus master that reads every variable with a request of its own.

Starts rk27sim --pty, polls screen sets of several sizes with both masters in turn, measures the
CPU of one exchange of each (exchange_cpu, natively and under callgrind when valgrind is there),
writes everything to a JSON file and prints the table. Usage:
  side_by_side.py BUILD_DIR [--sizes 10,30,100,300,1000] [--table 300] [--passes 3] [--out FILE]
"""
import argparse
import json
import random
import re
import shutil
import subprocess
import sys

BITS_PER_CHAR = 11  # start, 8 data, parity, stop
BAUD = 115200       # of the pseudo-terminal line; it has no timing of its own


def screen_variables(count, seed=1):
    """A screen set as panels scatter it: mostly D words, then M bits, inputs, outputs, counters.
    M stays below M1500, where the Modbus map of M is continuous."""
    rng = random.Random(seed)
    areas = [("D", 45), ("M", 25), ("X", 10), ("Y", 10), ("CV", 10)]
    names = [name for name, weight in areas for _ in range(weight)]
    out = []
    for _ in range(count):
        area = rng.choice(names)
        if area == "D":
            index, size = rng.randrange(2000), rng.choice([1, 1, 1, 2, 2, 4])
        elif area == "M":
            index, size = rng.randrange(1480), rng.choice([1, 1, 1, 1, 8, 16])
        elif area in ("X", "Y"):
            index, size = rng.randrange(128), rng.choice([1, 1, 4, 8])
        else:
            index, size = rng.randrange(190), rng.choice([1, 1, 2])
        text = f"{area}{index:o}" if area in ("X", "Y") else f"{area}{index}"
        out.append(text if size == 1 else f"{text}:{size}")
    return out


def gap_seconds(baud):
    """The silent interval that follows every frame: 3.5 characters, 1.75 ms above 19200."""
    return 1.75e-3 if baud > 19200 else 3.5 * BITS_PER_CHAR / baud


def wire_ms(frames, total_bytes, baud):
    return 1e3 * (total_bytes * BITS_PER_CHAR / baud + frames * gap_seconds(baud))


def run_json(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    if not lines:
        sys.exit(f"no result from {command[0]}: {done.stderr.strip()}")
    return [json.loads(line) for line in lines]


def poll_driver(build, device, variables, passes):
    events = run_json([f"{build}/rk27poll", device, "-b", str(BAUD), "-P", "none",
                       "--block-size", "32", "--period", "0", "--cycles", str(passes),
                       "--json", *variables])
    summary = events[-1]
    return {
        "requests_per_pass": summary["exchanges"] / summary["passes"],
        "bytes_out_per_pass": summary["bytes_out"] / summary["passes"],
        "bytes_in_per_pass": summary["bytes_in"] / summary["passes"],
        "failures": summary["failures"],
        "mean_pass_ms": summary["mean_pass_ms"],
    }


def poll_libmodbus(build, device, variables, passes):
    result = run_json([f"{build}/bench/libmodbus_master", device, "--baud", str(BAUD),
                       "--parity", "N", "--passes", str(passes), *variables])[0]
    return {
        "requests_per_pass": result["frames_per_pass"],
        "bytes_out_per_pass": result["bytes_out_per_pass"],
        "bytes_in_per_pass": result["bytes_in_per_pass"],
        "failures": result["failures"],
        "mean_pass_ms": result["mean_pass_ms"],
    }


def with_wire_times(master):
    frames = 2 * master["requests_per_pass"]  # each request and its reply
    total = master["bytes_out_per_pass"] + master["bytes_in_per_pass"]
    master["wire_ms_9600"] = wire_ms(frames, total, 9600)
    master["wire_ms_115200"] = wire_ms(frames, total, 115200)
    return master


def instructions_per_exchange(build, exchanges):
    """User-mode instructions of one exchange of each master, counted by callgrind."""
    if not shutil.which("valgrind"):
        return None
    out = f"{build}/bench/exchange_cpu.callgrind"
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    "--collect-atstart=no", "--toggle-collect=*DriverExchange*",
                    "--toggle-collect=*LibmodbusExchange*", f"{build}/bench/exchange_cpu",
                    str(exchanges)], capture_output=True, check=True, timeout=600)
    listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                             capture_output=True, text=True, check=True).stdout
    calls = exchanges + exchanges // 10  # warm-up and measured
    counts = {}
    for name, key in (("DriverExchange", "driver"), ("LibmodbusExchange", "libmodbus")):
        match = re.search(r"^\s*([\d,]+) .*" + name, listing, re.MULTILINE)
        counts[key] = int(match.group(1).replace(",", "")) / calls if match else None
    return counts


def start_simulator(build):
    sim = subprocess.Popen([f"{build}/rk27sim", "--pty", "--no-live"], stdout=subprocess.PIPE,
                           text=True)
    device = sim.stdout.readline().split()[-1]  # the first line ends with the line served
    if not device.startswith("/dev/"):
        sim.kill()
        sys.exit("rk27sim gave no pseudo-terminal")
    return sim, device


def print_table(results):
    size = results["table_size"]
    row = next(r for r in results["sweep"] if r["variables"] == size)
    d, m = row["driver"], row["libmodbus"]
    print(f"\nOne pass over {size} screen variables (D, M, X, Y, CV; blockSize 32), "
          f"same simulated PLC on a pseudo-terminal:\n")
    print(f"{'':34}{'rk27poll':>12}{'libmodbus':>12}{'ratio':>9}")

    def line(label, key, fmt):
        ratio = m[key] / d[key] if d[key] else float("inf")
        print(f"{label:34}{fmt.format(d[key]):>12}{fmt.format(m[key]):>12}{ratio:>8.1f}x")

    line("requests (frames out)", "requests_per_pass", "{:.0f}")
    line("bytes out", "bytes_out_per_pass", "{:.0f}")
    line("bytes in", "bytes_in_per_pass", "{:.0f}")
    line("wire time at 9600 baud, ms", "wire_ms_9600", "{:.0f}")
    line("wire time at 115200 baud, ms", "wire_ms_115200", "{:.0f}")
    line("measured pass over the pty, ms", "mean_pass_ms", "{:.1f}")
    cpu = results["cpu"]
    print(f"\nOne exchange, 32 registers of D, peer answering at once on a pseudo-terminal:\n")
    print(f"{'':34}{'driver':>12}{'libmodbus':>12}{'ratio':>9}")
    for label, key in (("user CPU, ns", "user_ns"), ("system CPU, ns", "system_ns"),
                       ("wall time, ns", "wall_ns")):
        a, b = cpu["driver"][key], cpu["libmodbus"][key]
        print(f"{label:34}{a:>12.0f}{b:>12.0f}{b / a:>8.2f}x")
    if results.get("instructions"):
        a, b = results["instructions"]["driver"], results["instructions"]["libmodbus"]
        print(f"{'user instructions (callgrind)':34}{a:>12.0f}{b:>12.0f}{b / a:>8.2f}x")
    print("\nPass time against the number of variables (ms, measured over the pty):")
    for r in results["sweep"]:
        print(f"  {r['variables']:>5} variables: rk27poll {r['driver']['mean_pass_ms']:8.1f}"
              f" ({r['driver']['requests_per_pass']:.0f} requests)   libmodbus"
              f" {r['libmodbus']['mean_pass_ms']:8.1f} ({r['libmodbus']['requests_per_pass']:.0f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--sizes", default="10,30,100,300,1000")
    parser.add_argument("--table", type=int, default=300)
    parser.add_argument("--passes", type=int, default=3)
    parser.add_argument("--exchanges", type=int, default=200000)
    parser.add_argument("--out")
    args = parser.parse_args()
    sizes = sorted({int(s) for s in args.sizes.split(",")} | {args.table})

    sim, device = start_simulator(args.build)
    try:
        sweep = []
        for size in sizes:
            variables = screen_variables(size)
            sweep.append({
                "variables": size,
                "driver": with_wire_times(poll_driver(args.build, device, variables, args.passes)),
                "libmodbus": with_wire_times(
                    poll_libmodbus(args.build, device, variables, args.passes)),
            })
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    results = {
        "table_size": args.table,
        "passes": args.passes,
        "baud_of_pty": BAUD,
        "sweep": sweep,
        "cpu": run_json([f"{args.build}/bench/exchange_cpu", str(args.exchanges)])[0],
        "instructions": instructions_per_exchange(args.build, 20000),
    }
    if args.out:
        with open(args.out, "w") as f:
            json.dump(results, f, indent=1)
    print_table(results)


if __name__ == "__main__":
    main()
