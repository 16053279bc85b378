#!/usr/bin/python3
"""Screenshots of the window's message boxes and hints, for a person to look at, under Xvfb
and openbox on screens of several sizes and scalings.

    box-shots.py CONFIGURATOR OUTPUT_FOLDER [NAME:WIDTHxHEIGHT[:VAR=VALUE,...] ...]

Without screens: 100%, 150% and 200% (scale factor) on 1280x1024 and 100% on 1024x600.
For each: the window, the firmware-version box after Read config, the range message of the
longest setting name, the import warning of a file of another version (several lines), the
save dialog, the error box of a file that cannot be written (a long path), and the DNS hint. Each box's
frame is printed with whether it lies on the screen; exits 1 when one does not.

The boxes are reached over the accessibility bus, as in screen-reader-test.py.
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
USUAL = [
    "100:1280x1024",
    "150:1280x1024:QT_SCALE_FACTOR=1.5",
    "200:1280x1024:QT_SCALE_FACTOR=2",
    "100-small:1024x600",
]


def load_reader():
    loader_spec = importlib.util.spec_from_file_location("reader", os.path.join(HERE, "screen-reader-test.py"))
    module = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(module)
    return module


def parse(text):
    parts = text.split(":")
    width, height = (int(v) for v in parts[1].split("x"))
    env = dict(item.split("=", 1) for item in parts[2].split(",")) if len(parts) > 2 and parts[2] else {}
    return parts[0], width, height, env


def shoot(screen, program, out, name, what, width, height):
    """A picture of the screen with the program's windows, each taken from its own window
    (under Xvfb a whole-screen capture shows the modal boxes black, while the box's own
    window holds what it painted); prints where each window's frame lies."""
    time.sleep(0.8)
    path = os.path.join(out, f"{name}-{what}.png")
    screen.screenshot(path)
    inside = True
    windows = screen.windows_of(program.pid)
    for window in windows:
        title = screen.run_text(["xdotool", "getwindowname", str(window)]).strip()
        try:
            x, y, w, h = screen.frame_geometry(window)
        except (KeyError, ValueError):
            continue
        ok = x >= 0 and y >= 0 and x + w <= width and y + h <= height
        inside &= ok
        print(f"  {what}: {title!r} frame {w}x{h}+{x}+{y} {'inside' if ok else 'OUTSIDE'}")
    # Every window of the program, tooltips included, in creation order (the main window
    # first, its boxes and tips above it).
    every = screen.run_text(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.pid),
                             "--classname", "."])
    for window in sorted(int(w) for w in every.split()):
        info = dict(line.strip().partition(":")[::2] for line in screen.run_text(["xwininfo", "-id", str(window)]).splitlines())
        try:
            x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        except (KeyError, ValueError):
            continue
        dump = subprocess.run(["xwd", "-id", str(window), "-silent"], env=screen.env,
                              capture_output=True, timeout=20).stdout
        part = path + ".part.png"
        subprocess.run(["convert", "xwd:-", part], input=dump, check=True, timeout=30)
        subprocess.run(["convert", path, part, "-geometry", f"+{x}+{y}", "-composite", path], check=True, timeout=30)
        os.remove(part)
    print(f"  -> {path}", flush=True)
    return inside


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    screens = sys.argv[3:] or USUAL
    if len(screens) > 1:
        # The accessibility client connects once per process: one process per screen.
        codes = [subprocess.run([sys.executable, os.path.abspath(__file__), binary, out, one]).returncode
                 for one in screens]
        return max(codes)
    reader = load_reader()
    work = tempfile.mkdtemp(prefix="nimbo-box-shots-")
    config = os.path.join(HERE, "device.cfg")
    with open(config, encoding="latin-1") as f:
        other_version = f.read().replace("Version=v1.09", "Version=v1.02")
    older = os.path.join(work, "older.cfg")
    with open(older, "w", encoding="latin-1") as f:
        f.write(other_version)
    folder = os.path.join(work, "a folder whose name is rather long, as some people name them")
    os.makedirs(folder)
    broken = os.path.join(folder, "settings with a NUL byte.cfg")
    with open(broken, "wb") as f:
        f.write(b"[Device]\0\n")

    inside = True
    for name, width, height, env in (parse(s) for s in screens):
        print(f"{name}: screen {width}x{height} {env or ''}", flush=True)
        with desktop.Desktop(width, height, window_manager=True, accessibility=True) as screen:
            screen.adopt_environment()
            import pyatspi
            reader.pyatspi = pyatspi
            program = screen.start("configurator", [binary, "--emulator", os.path.join(work, "device.bin")], env=env)

            app = desktop.wait_for(lambda: reader.application_of(program.pid), 30, 0.2)
            if app is None:
                print("  the window never showed up on the accessibility bus")
                inside = False
                continue
            window = reader.Window(screen, app)
            time.sleep(1.0)
            inside &= shoot(screen, program, out, name, "window", width, height)

            window.press("Read config")
            desktop.wait_for(window.alerts, 20, 0.2)
            inside &= shoot(screen, program, out, name, "firmware-version", width, height)
            window.answer_alert()

            window.type_into("Normal weather send rate [min]", "0")
            window.press("Write config")
            desktop.wait_for(window.alerts, 20, 0.2)
            inside &= shoot(screen, program, out, name, "range-message", width, height)
            window.answer_alert()
            window.type_into("Normal weather send rate [min]", "1")

            window.press("Read from file")
            window.answer_file_dialog("Read configuration from file", older, "Open")
            desktop.wait_for(window.alerts, 20, 0.2)
            inside &= shoot(screen, program, out, name, "import-warning", width, height)
            window.answer_alert()

            window.press("Save to file")
            desktop.wait_for(lambda: [c for c in reader.children(app) if reader.name_of(c) == "Save As"], 20, 0.2)
            inside &= shoot(screen, program, out, name, "file-dialog", width, height)
            window.answer_file_dialog("Save As", broken, "Save")
            # The dialog asks before it replaces a file.
            confirm = desktop.wait_for(
                lambda: [b for a in window.alerts() for b in reader.find_all(a, "Yes", "push button")], 5, 0.2)
            if confirm:
                confirm[0].queryAction().doAction(0)
            desktop.wait_for(window.alerts, 20, 0.2)
            inside &= shoot(screen, program, out, name, "file-error", width, height)
            window.answer_alert()

            window.show_page("Device settings")
            dns = window.field("DNS octet 1")
            # The accessibility bus gives the toolkit's scaled coordinates; the pointer moves
            # in screen pixels.
            scale = float(env.get("QT_SCALE_FACTOR", "1"))
            x, y, w, h = (round(v * scale) for v in dns.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            screen.run_text(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)])
            time.sleep(0.3)
            screen.run_text(["xdotool", "mousemove_relative", "1", "0"])
            time.sleep(1.5)
            inside &= shoot(screen, program, out, name, "dns-hint", width, height)
    return 0 if inside else 1


if __name__ == "__main__":
    desktop.run(main)
