#!/usr/bin/env python3
"""Draws the pass time against the number of screen variables for rk27poll (the driver) and the
libmodbus master, from the JSON that side_by_side.py writes, one panel per baud rate:
  plot_pass_time.py RESULTS.json OUTPUT.png
Solid lines: measured on the paced simulator. Dashed: the wire-time model of the same frames and
bytes. Needs matplotlib (Debian: python3-matplotlib)."""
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
    bauds = results["bauds"]
    fig, axes = plt.subplots(1, len(bauds), figsize=(11, 4.5), dpi=120, sharey=True)
    for ax, baud in zip(axes, bauds):
        sweep = results["sweep"][str(baud)]
        sizes = [row["variables"] for row in sweep]
        for key, label, color in (("driver", "rk27poll (driver)", "tab:blue"),
                                  ("libmodbus", "libmodbus, one request per variable",
                                   "tab:red")):
            ax.plot(sizes, [row[key]["mean_pass_ms"] for row in sweep], "o-", color=color,
                    label=f"{label}, measured")
            ax.plot(sizes, [row[key]["model_ms"] for row in sweep], "s--", color=color,
                    alpha=0.6, label=f"{label}, wire-time model")
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("screen variables (D, M, X, Y, CV)")
        ax.set_title(f"{baud} baud 8E1, paced simulator")
        ax.grid(True, which="both", alpha=0.3)
    axes[0].set_ylabel("one pass, ms")
    axes[0].legend(fontsize=8)
    fig.suptitle("Pass time against the number of variables (blockSize 32)")
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
