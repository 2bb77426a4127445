#!/usr/bin/env python3
"""Side by side on one simulated PLC over a pseudo-terminal: rk27poll with the least-time plan,
rk27poll with the driver's merged plan at blockSize 32 and at auto, a libmodbus master that reads
every variable with a request of its own, and libmodbus the way SCADA drivers poll (ranges merged
across gaps of up to 10 registers or 80 bits).

Starts rk27sim --pty paced at 9600 and at 115200 baud (8E1) with a turnaround of 0 and 5 ms, so
that a pass takes what it would on a real line of that rate with a PLC that takes that long to
answer, polls screen sets of several sizes with every master in turn and puts each measured pass
time next to the wire-time model of the same frames and bytes and to the least-time plan's
model, which is the optimum (bench/read_plan_model checks it against an exhaustive search). Asks
rk27poll --plan for the wire time per pass at blockSize 32 and at the auto choice, measures the
CPU of one exchange of each master (exchange_cpu, natively and under callgrind when valgrind is
there), writes everything to a JSON file and prints the tables. Usage:
  side_by_side.py BUILD_DIR [--sizes 10,30,100,300,1000] [--table 300] [--passes 3]
                  [--span-ms 2000] [--out FILE]
"""
import argparse
import json
import math
import random
import re
import shutil
import subprocess
import sys

BITS_PER_CHAR = 11  # start, 8 data, even parity, stop: the framing of both lines here
BAUDS = (9600, 115200)  # the simulator paces its replies as a line of this rate would
PLAN_SIZES = (30, 300, 1000)  # screen sets whose plans are weighed at blockSize 32 and auto
TURNAROUNDS_MS = (0, 5)  # the simulated PLC starts each reply this much later
# rk27poll's plan options for each of its masters.
DRIVER_PLANS = {"least_time": [], "driver": ["--block-size", "32"],
                "auto": ["--block-size", "auto"]}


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


def wire_ms(frames, total_bytes, baud, turnaround_ms=0):
    """Every frame with its silent interval, and the turnaround once per request."""
    return (1e3 * (total_bytes * BITS_PER_CHAR / baud + frames * gap_seconds(baud)) +
            frames / 2 * turnaround_ms)


def run_json(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    if not lines:
        sys.exit(f"no result from {command[0]}: {done.stderr.strip()}")
    return [json.loads(line) for line in lines]


def poll_driver(build, device, baud, variables, passes, plan=("--block-size", "32"),
                turnaround_ms=0):
    events = run_json([f"{build}/rk27poll", device, "-b", str(baud), "-P", "even", *plan,
                       "--turnaround", str(turnaround_ms), "--period", "0", "--cycles",
                       str(passes), "--json", *variables])
    summary = events[-1]
    return {
        "requests_per_pass": summary["exchanges"] / summary["passes"],
        "bytes_out_per_pass": summary["bytes_out"] / summary["passes"],
        "bytes_in_per_pass": summary["bytes_in"] / summary["passes"],
        "failures": summary["failures"],
        "mean_pass_ms": summary["mean_pass_ms"],
    }


def poll_libmodbus(build, device, baud, variables, passes, merge=False):
    result = run_json([f"{build}/bench/libmodbus_master", device, "--baud", str(baud),
                       "--parity", "E", "--passes", str(passes),
                       *(["--merge"] if merge else []), *variables])[0]
    return {
        "requests_per_pass": result["frames_per_pass"],
        "bytes_out_per_pass": result["bytes_out_per_pass"],
        "bytes_in_per_pass": result["bytes_in_per_pass"],
        "failures": result["failures"],
        "mean_pass_ms": result["mean_pass_ms"],
    }


def with_wire_times(master, baud, turnaround_ms=0):
    frames = 2 * master["requests_per_pass"]  # each request and its reply
    total = master["bytes_out_per_pass"] + master["bytes_in_per_pass"]
    for rate in BAUDS:
        master[f"wire_ms_{rate}"] = wire_ms(frames, total, rate)
    master["model_ms"] = wire_ms(frames, total, baud, turnaround_ms)
    master["measured_over_model"] = master["mean_pass_ms"] / master["model_ms"]
    return master


def plan_json(build, baud, block_size, variables):
    return run_json([f"{build}/rk27poll", "--plan", "--json", "-b", str(baud), "-P", "even",
                     "--block-size", block_size, *variables])[-1]


def plan_wire_times(build, baud, variables):
    """The wire time per pass of the driver's plan at blockSize 32 and at the auto choice."""
    plan = {}
    for size in ("32", "auto"):
        result = plan_json(build, baud, size, variables)
        plan[size] = {"block_size": result["block_size"], "requests": len(result["requests"]),
                      "wire_ms": result["wire_ms_per_pass"]}
    return plan


def passes_for(build, baud, variables, least, span_ms):
    """Passes of rk27poll and of the libmodbus master for about span_ms of polling each, and no
    fewer than least, so that a short pass is not measured on a handful of exchanges."""
    plan = plan_json(build, baud, "32", variables)
    return [max(least, math.ceil(span_ms / ms))
            for ms in (plan["wire_ms_per_pass"], plan["per_variable"]["wire_ms_per_pass"])]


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


def start_simulator(build, baud, turnaround_ms=0):
    sim = subprocess.Popen([f"{build}/rk27sim", "--pty", "--no-live", "--pace", "--baud",
                            str(baud), "--parity", "even", "--turnaround", str(turnaround_ms)],
                           stdout=subprocess.PIPE, text=True)
    device = sim.stdout.readline().split()[-1]  # the first line ends with the line served
    if not device.startswith("/dev/"):
        sim.kill()
        sys.exit("rk27sim gave no pseudo-terminal")
    return sim, device


def print_table(results):
    size = results["table_size"]
    print(f"\nOne pass over {size} screen variables (D, M, X, Y, CV; blockSize 32), "
          f"same simulated PLC on a pseudo-terminal, paced 8E1:\n")
    print(f"{'':36}{'rk27poll':>12}{'libmodbus':>12}{'ratio':>9}")

    def line(label, d, m, key, fmt):
        ratio = m[key] / d[key] if d[key] else float("inf")
        print(f"{label:36}{fmt.format(d[key]):>12}{fmt.format(m[key]):>12}{ratio:>8.1f}x")

    for baud in BAUDS:
        row = next(r for r in results["sweep"][str(baud)] if r["variables"] == size)
        d, m = row["driver"], row["libmodbus"]
        if baud == BAUDS[0]:
            line("requests (frames out)", d, m, "requests_per_pass", "{:.0f}")
            line("bytes out", d, m, "bytes_out_per_pass", "{:.0f}")
            line("bytes in", d, m, "bytes_in_per_pass", "{:.0f}")
        line(f"wire-time model at {baud}, ms", d, m, "model_ms", "{:.0f}")
        line(f"measured pass at {baud}, ms", d, m, "mean_pass_ms", "{:.0f}")

    print("\nPass time against the number of variables, measured (model), ms:")
    for baud in BAUDS:
        print(f"  {baud} baud")
        for r in results["sweep"][str(baud)]:
            d, m = r["driver"], r["libmodbus"]
            print(f"  {r['variables']:>6} variables: rk27poll {d['mean_pass_ms']:8.1f}"
                  f" ({d['model_ms']:8.1f}, {100 * (d['measured_over_model'] - 1):+5.1f} %,"
                  f" {d['requests_per_pass']:.0f} requests)   libmodbus {m['mean_pass_ms']:8.1f}"
                  f" ({m['model_ms']:8.1f}, {m['requests_per_pass']:.0f})")

    print("\nWire time per pass of the driver's plan, blockSize 32 against --block-size auto:")
    for baud in BAUDS:
        for size, plan in results["plans"][str(baud)].items():
            fixed, auto = plan["32"], plan["auto"]
            print(f"  {size:>6} variables at {baud:>6}: 32 -> {fixed['wire_ms']:8.1f} ms"
                  f" ({fixed['requests']} requests), auto {auto['block_size']:>3} ->"
                  f" {auto['wire_ms']:8.1f} ms ({auto['requests']} requests),"
                  f" {100 * (1 - auto['wire_ms'] / fixed['wire_ms']):4.1f} % less")

    print("\nEvery master against the optimum (the least-time plan's model), measured pass / "
          "optimum:")
    names = ("least_time", "driver", "auto", "libmodbus", "scada")
    print(f"  {'baud':>6} {'T ms':>4} {'vars':>5} {'optimum ms':>10}" +
          "".join(f"{n:>11}" for n in names) + f"{'least-time measured/model':>27}")
    for row in results["turnaround_sweep"]:
        optimum = row["optimum_ms"]
        ratios = "".join(f"{row[n]['mean_pass_ms'] / optimum:>11.3f}" for n in names)
        least = row["least_time"]
        print(f"  {row['baud']:>6} {row['turnaround_ms']:>4} {row['variables']:>5} "
              f"{optimum:>10.1f}{ratios}{least['measured_over_model']:>27.4f}")

    cpu = results["cpu"]
    print(f"\nOne exchange, 32 registers of D, peer answering at once on a pseudo-terminal:\n")
    print(f"{'':36}{'driver':>12}{'libmodbus':>12}{'ratio':>9}")
    for label, key in (("user CPU, ns", "user_ns"), ("system CPU, ns", "system_ns"),
                       ("wall time, ns", "wall_ns")):
        a, b = cpu["driver"][key], cpu["libmodbus"][key]
        print(f"{label:36}{a:>12.0f}{b:>12.0f}{b / a:>8.2f}x")
    if results.get("instructions"):
        a, b = results["instructions"]["driver"], results["instructions"]["libmodbus"]
        print(f"{'user instructions (callgrind)':36}{a:>12.0f}{b:>12.0f}{b / a:>8.2f}x")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--sizes", default="10,30,100,300,1000")
    parser.add_argument("--table", type=int, default=300)
    parser.add_argument("--passes", type=int, default=3, help="at least this many passes")
    parser.add_argument("--span-ms", type=float, default=2000,
                        help="poll each screen set for about this long")
    parser.add_argument("--exchanges", type=int, default=200000)
    parser.add_argument("--out")
    args = parser.parse_args()
    sizes = sorted({int(s) for s in args.sizes.split(",")} | {args.table})

    sweep, plans, turnaround_sweep = {}, {}, []
    for baud in BAUDS:
        for turnaround in TURNAROUNDS_MS:
            sim, device = start_simulator(args.build, baud, turnaround)
            try:
                for size in sizes:
                    variables = screen_variables(size)
                    optimum = run_json([f"{args.build}/rk27poll", "--plan", "--json", "-b",
                                        str(baud), "-P", "even", "--turnaround", str(turnaround),
                                        *variables])[-1]["wire_ms_per_pass"]
                    row = {"baud": baud, "turnaround_ms": turnaround, "variables": size,
                           "optimum_ms": optimum}
                    passes = max(args.passes, math.ceil(args.span_ms / optimum))
                    for name, plan in DRIVER_PLANS.items():
                        row[name] = with_wire_times(poll_driver(
                            args.build, device, baud, variables, passes, plan, turnaround),
                            baud, turnaround)
                    for name, merge in (("libmodbus", False), ("scada", True)):
                        row[name] = with_wire_times(poll_libmodbus(
                            args.build, device, baud, variables, args.passes, merge),
                            baud, turnaround)
                    turnaround_sweep.append(row)
            finally:
                sim.terminate()
                sim.wait(timeout=10)
    for baud in BAUDS:
        sim, device = start_simulator(args.build, baud)
        try:
            sweep[str(baud)] = []
            for size in sizes:
                variables = screen_variables(size)
                ours, theirs = passes_for(args.build, baud, variables, args.passes, args.span_ms)
                sweep[str(baud)].append({
                    "variables": size,
                    "passes": {"driver": ours, "libmodbus": theirs},
                    "driver": with_wire_times(
                        poll_driver(args.build, device, baud, variables, ours), baud),
                    "libmodbus": with_wire_times(
                        poll_libmodbus(args.build, device, baud, variables, theirs), baud),
                })
        finally:
            sim.terminate()
            sim.wait(timeout=10)
        plans[str(baud)] = {str(size): plan_wire_times(args.build, baud, screen_variables(size))
                            for size in PLAN_SIZES}

    results = {
        "table_size": args.table,
        "least_passes": args.passes,
        "bauds": list(BAUDS),
        "sweep": sweep,
        "plans": plans,
        "turnaround_sweep": turnaround_sweep,
        "cpu": run_json([f"{args.build}/bench/exchange_cpu", str(args.exchanges)])[0],
        "instructions": instructions_per_exchange(args.build, 20000),
    }
    if args.out:
        with open(args.out, "w") as f:
            json.dump(results, f, indent=1)
    print_table(results)


if __name__ == "__main__":
    main()
