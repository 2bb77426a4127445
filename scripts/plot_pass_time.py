#!/usr/bin/env python3
"""Draws the pass time against the number of screen variables for every master of
side_by_side.py, from the JSON it writes, one panel per baud rate and turnaround:
  plot_pass_time.py RESULTS.json OUTPUT.png
Points: measured on the paced simulator. Black line: the model's optimum (the least-time plan's
wire time). Needs matplotlib (Debian: python3-matplotlib)."""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

MASTERS = (("least_time", "rk27poll, least-time plan", "tab:green"),
           ("driver", "rk27poll, driver's plan at 32", "tab:blue"),
           ("auto", "rk27poll, driver's plan at auto", "tab:cyan"),
           ("scada", "libmodbus, SCADA-style merge", "tab:orange"),
           ("libmodbus", "libmodbus, one request per variable", "tab:red"))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        results = json.load(f)
    rows = results["turnaround_sweep"]
    panels = sorted({(row["baud"], row["turnaround_ms"]) for row in rows})
    fig, axes = plt.subplots(1, len(panels), figsize=(5 * len(panels), 4.5), dpi=120)
    for ax, (baud, turnaround) in zip(axes, panels):
        sweep = [r for r in rows if r["baud"] == baud and r["turnaround_ms"] == turnaround]
        sizes = [row["variables"] for row in sweep]
        ax.plot(sizes, [row["optimum_ms"] for row in sweep], "-", color="black",
                label="optimum (model)")
        for key, label, color in MASTERS:
            ax.plot(sizes, [row[key]["mean_pass_ms"] for row in sweep], "o:", color=color,
                    label=f"{label}, measured")
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("screen variables (D, M, X, Y, CV)")
        ax.set_title(f"{baud} baud 8E1, turnaround {turnaround} ms")
        ax.grid(True, which="both", alpha=0.3)
    axes[0].set_ylabel("one pass, ms")
    axes[0].legend(fontsize=7)
    fig.suptitle("Pass time against the number of variables, paced simulator")
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
