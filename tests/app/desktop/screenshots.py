#!/usr/bin/python3
"""Shows the window under a window manager on screens of several sizes and scalings, takes a
screenshot of each and says where the window's frame lies.

    screenshots.py BINARY OUTPUT_FOLDER [NAME:WIDTHxHEIGHT[:VAR=VALUE,...] ...]

Without screens, the usual set: 100%, 150% and 200% (font DPI and scale factor) on
1280x1024 and 100% on 1024x600. Each gets a second screenshot of the beacon page, the
longest one, reached with the keyboard. Exits 1 when a frame leaves the screen.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

TITLE = "Nimbo Configurator v1.09"
USUAL = [
    "100:1280x1024",
    "150-font:1280x1024:QT_FONT_DPI=144",
    "150-scale:1280x1024:QT_SCALE_FACTOR=1.5",
    "200-font:1280x1024:QT_FONT_DPI=192",
    "200-scale:1280x1024:QT_SCALE_FACTOR=2",
    "100-small:1024x600",
]


def parse(text):
    parts = text.split(":")
    width, height = (int(v) for v in parts[1].split("x"))
    env = dict(item.split("=", 1) for item in parts[2].split(",")) if len(parts) > 2 and parts[2] else {}
    return parts[0], width, height, env


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="text-shots-")
    inside = True
    for name, width, height, env in (parse(s) for s in (sys.argv[3:] or USUAL)):
        with desktop.Desktop(width, height, window_manager=True) as screen:
            program = screen.start("configurator", [binary, "--emulator", os.path.join(work, "device.bin")], env=env)
            windows = desktop.wait_for(
                lambda: [w for w in screen.windows_of(program.pid)
                         if screen.run_text(["xdotool", "getwindowname", str(w)]).strip() == TITLE], 20)
            if not windows:
                print(f"{name}: the window did not show")
                inside = False
                continue
            time.sleep(1.0)
            x, y, w, h = screen.frame_geometry(windows[0])
            ok = x >= 0 and y >= 0 and x + w <= width and y + h <= height
            inside &= ok
            shot = os.path.join(out, f"window-{name}.png")
            screen.screenshot(shot)
            # From the log, where the focus starts, Tab goes round to the tab row; then
            # five pages to the right.
            screen.run_text(["xdotool", "windowactivate", "--sync", str(windows[0])])
            screen.run_text(["xdotool", "key", "--delay", "60"] + ["Tab"] * 6 + ["Right"] * 5)
            time.sleep(0.5)
            screen.screenshot(os.path.join(out, f"window-{name}-beacons.png"))
            print(f"{name}: screen {width}x{height} {env or ''} frame {w}x{h}+{x}+{y} "
                  f"{'inside' if ok else 'OUTSIDE'} -> {shot}")
    return 0 if inside else 1


if __name__ == "__main__":
    desktop.run(main)
