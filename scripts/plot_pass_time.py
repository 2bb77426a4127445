#!/usr/bin/env python3
"""Draws the pass time against the number of screen variables for rk27poll (the driver) and the
libmodbus master, from the JSON that side_by_side.py writes:
  plot_pass_time.py RESULTS.json OUTPUT.png
Solid lines: measured over the pseudo-terminal. Dashed: the wire time the same bytes and frames
take on a 9600 baud line. Needs matplotlib (Debian: python3-matplotlib)."""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        results = json.load(f)
    sweep = results["sweep"]
    sizes = [row["variables"] for row in sweep]

    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=120)
    for key, label, color in (("driver", "rk27poll (driver)", "tab:blue"),
                              ("libmodbus", "libmodbus, one request per variable", "tab:red")):
        ax.plot(sizes, [row[key]["mean_pass_ms"] for row in sweep], "o-", color=color,
                label=f"{label}, measured on the pty")
        ax.plot(sizes, [row[key]["wire_ms_9600"] for row in sweep], "s--", color=color,
                alpha=0.6, label=f"{label}, wire time at 9600 baud")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("screen variables (D, M, X, Y, CV)")
    ax.set_ylabel("one pass, ms")
    ax.set_title("Pass time against the number of variables (blockSize 32)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
