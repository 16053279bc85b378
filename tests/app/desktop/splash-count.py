#!/usr/bin/python3
"""Starts the window again and again under a window manager and counts the starts whose
splash picture is on the screen at a given moment (1.0 s after the start by default).

    splash-count.py BINARY [--runs 50] [--at 1.0] [--keep FOLDER]

A start counts as drawn when the splash's square in the middle of the screen is not black.
Prints one line per start and "drawn: N of M" at the end; exits 1 when any start was black.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

SIDE = 254


def mean_brightness(png, x, y):
    out = subprocess.run(["convert", png, "-crop", f"{SIDE}x{SIDE}+{x}+{y}", "+repage", "-colorspace", "Gray",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True, check=True)
    return float(out.stdout.strip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--at", type=float, default=1.0)
    parser.add_argument("--keep", help="folder for the screenshots")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="nimbo-splash-")
    keep = args.keep or work
    os.makedirs(keep, exist_ok=True)
    drawn = 0
    with desktop.Desktop(1280, 1024, window_manager=True) as screen:
        x, y = (screen.width - SIDE) // 2, (screen.height - SIDE) // 2
        for run in range(1, args.runs + 1):
            started = time.monotonic()
            program = screen.start("configurator", [args.binary, "--emulator", os.path.join(work, "device.bin")])
            time.sleep(max(0.0, started + args.at - time.monotonic()))
            shot = os.path.join(keep, f"splash-{run:02d}.png")
            screen.screenshot(shot)
            screen.end(program)
            brightness = mean_brightness(shot, x, y)
            ok = brightness > 0.1
            drawn += ok
            print(f"start {run:2d}: {'drawn' if ok else 'BLACK'} (mean {brightness:.3f})", flush=True)
    print(f"drawn: {drawn} of {args.runs}")
    return 0 if drawn == args.runs else 1


if __name__ == "__main__":
    desktop.run(main)
