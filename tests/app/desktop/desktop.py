"""A private X desktop for driving the real window: Xvfb, optionally a window manager
(openbox) and the session and accessibility buses, each run with its own HOME and
XDG_RUNTIME_DIR so that parallel runs never share a display or a bus.

Everything started here is ended by its process id when the desktop closes.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

# The exit code that CTest reads as "skipped" (SKIP_RETURN_CODE).
SKIP = 77


class Unavailable(Exception):
    """A part of the desktop (Xvfb, a bus) cannot be had on this machine."""


def run(main):
    """Runs a script's `main` and exits with its status, or with SKIP (saying why) where a
    part of the desktop cannot be had."""
    import sys
    try:
        sys.exit(main())
    except Unavailable as e:
        print("skipped:", e)
        sys.exit(SKIP)


def wait_for(condition, timeout, step=0.05):
    """Polls `condition` until it returns something true or `timeout` seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(step)


class Desktop:
    def __init__(self, width=1280, height=1024, window_manager=True, accessibility=False):
        self.width = width
        self.height = height
        self.window_manager = window_manager
        self.accessibility = accessibility
        self.home = tempfile.mkdtemp(prefix="nimbo-desktop-")
        self.env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "QT_SCALE_FACTOR", "QT_FONT_DPI", "XAUTHORITY"):
            self.env.pop(name, None)
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        XDG_STATE_HOME=os.path.join(self.home, "state"))
        self._processes = []  # (name, Popen) in start order
        self._bus_pid = None

    # -- start and stop -------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_x()
            if self.window_manager:
                self._start_window_manager()
            if self.accessibility:
                self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_x(self):
        if shutil.which("Xvfb") is None:
            raise Unavailable("Xvfb is not installed")
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.home, "xvfb.log"), "wb")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp", "-br", "+extension", "RANDR"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT, env=self.env)
        os.close(write_end)
        self._processes.append(("Xvfb", xvfb))
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline and xvfb.poll() is None:
            try:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(read_end)
        if not number.strip().isdigit():
            raise Unavailable("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            raise Unavailable("openbox is not installed")
        self.start("openbox", ["openbox", "--sm-disable"])
        if not wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run_text(["xprop", "-root"]), 10):
            raise Unavailable("openbox did not take the screen")

    def _start_buses(self):
        if shutil.which("dbus-daemon") is None:
            raise Unavailable("dbus-daemon is not installed")
        daemon = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            env=self.env, capture_output=True, text=True, timeout=20)
        lines = daemon.stdout.split()
        if daemon.returncode != 0 or len(lines) < 2:
            raise Unavailable("the session bus did not start: " + daemon.stderr.strip())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = lines[0]
        self._bus_pid = int(lines[1])
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"
        # The accessibility bus starts on the first request for it; the window must come
        # after it, or it never shows up there.
        probe = subprocess.run(
            ["/usr/bin/python3", "-c", "import pyatspi; pyatspi.Registry.getDesktop(0)"],
            env=self.env, capture_output=True, text=True, timeout=30)
        if probe.returncode != 0:
            raise Unavailable("the accessibility bus did not start: " + probe.stderr.strip()[-400:])

    def adopt_environment(self):
        """Makes this process a client of the desktop (for pyatspi, imported afterwards)."""
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                     "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            if name in self.env:
                os.environ[name] = self.env[name]

    def close(self):
        for name, process in reversed(self._processes):
            self._end(process)
        self._processes.clear()
        if self._bus_pid is not None:
            # The accessibility bus launcher and registry leave with the session bus.
            try:
                os.kill(self._bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self._bus_pid = None
        shutil.rmtree(self.home, ignore_errors=True)

    @staticmethod
    def _end(process, grace=5):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    # -- programs on the desktop ----------------------------------------------------------

    def start(self, name, argv, env=None, log=None):
        """Starts a program on the desktop; it is ended when the desktop closes."""
        environment = dict(self.env)
        environment.update(env or {})
        out = open(log or os.path.join(self.home, name + ".log"), "ab")
        process = subprocess.Popen(argv, env=environment, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        self._processes.append((name, process))
        return process

    def end(self, process):
        self._end(process)
        self._processes = [(n, p) for n, p in self._processes if p is not process]

    def run_text(self, argv, timeout=10):
        try:
            return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout).stdout
        except (subprocess.TimeoutExpired, FileNotFoundError):
            return ""

    def screenshot(self, path):
        """The whole screen as a PNG file (xwd and ImageMagick's convert)."""
        dump = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True, timeout=20).stdout
        subprocess.run(["convert", "xwd:-", path], input=dump, check=True, timeout=30)

    def windows_of(self, pid):
        """The ids of the visible top-level windows of process `pid`."""
        found = self.run_text(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "."])
        return [int(w) for w in found.split()]

    def frame_geometry(self, window):
        """(x, y, width, height) of a window with its window-manager frame, in screen pixels."""
        info = self.run_text(["xwininfo", "-id", str(window)])
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        x = int(values["Absolute upper-left X"])
        y = int(values["Absolute upper-left Y"])
        w = int(values["Width"])
        h = int(values["Height"])
        extents = self.run_text(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=", 1)[1].split(","))
        return x - left, y - top, w + left + right, h + top + bottom
