#!/usr/bin/python3
"""Drives the real nimbo-configurator.exe under Wine, on Xvfb with a window manager, with
the keyboard as a person does: the Alt shortcuts, typed text, Return in Windows' own file
dialogs. What it did is read from the files it leaves, next to what nimbo-cli.exe does with
the same device.

    window-under-wine.py --wine WINE64 --window EXE --cli EXE --device-config FILE.cfg
                         --screenshots FOLDER

The program lies in a folder whose name is outside every Windows code page, as a user may
have unpacked it, and its emulated device lies there too. Checks: a command line it cannot
use ends with status 2 and its message; started with --emulator FILE it shows the splash,
then the main window with its title; Read config shows the firmware version box; Save to
file writes what `nimbo-cli read -o` writes; a setting typed in, then Write config, leaves
the device as `nimbo-cli write` of the same settings does, after a backup of what the
device held in the prefix's local application data folder; Upload firmware stores the file
in FILE.fw as `nimbo-cli firmware` does. Each page is shot at 100% and at 150% (Wine's
LogPixels) and checked to be drawn; the pictures stay in FOLDER.

The run has its own Wine prefix, ended with every Wine process of it.
Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb, the window manager or Wine is missing).
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
import desktop  # noqa: E402

TITLE = "Nimbo Configurator v1.09"
BOX_CAPTION = "Nimbo Configurator"
SPLASH = "SplashScreen"
TIMEOUT = 60  # Wine on a busy machine is slow to start a program
# The pages in tab order, with their Alt shortcut letters.
PAGES = [("d", "device-settings"), ("t", "telnet-access"), ("n", "rtc-ntp-time"), ("v", "aprs-is-servers"),
         ("e", "aprs-is-weather"), ("b", "aprs-is-beacons"), ("g", "weatherunderground")]
# The image: its checksum (the sum of bytes 4..1127) and the write id, drawn from the second
# of the write.
CHECKSUM, CHECKSUMMED, WRITE_ID = slice(0, 4), slice(4, 1128), slice(12, 14)


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)
    print("ok:", what, flush=True)


def windows_path(path):
    """The Linux path as Windows programs under Wine see it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Wine:
    def __init__(self, wine, screen, prefix):
        self.wine = wine
        self.wineserver = os.path.join(os.path.dirname(wine), "wineserver")
        self.screen = screen
        # Arguments reach the programs from UTF-8, whatever the caller's locale.
        self.env = dict(screen.env, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        screen.env.update(self.env)

    def run(self, argv, cwd=None, timeout=TIMEOUT):
        return subprocess.run([self.wine] + argv, env=self.env, cwd=cwd, capture_output=True, timeout=timeout)

    def cli(self, cli, args, what):
        done = self.run([cli] + args)
        if done.returncode != 0:
            raise Failed(f"nimbo-cli {what}: status {done.returncode}: {done.stderr.decode(errors='replace')}")

    def boot(self):
        started = time.monotonic()
        done = self.run(["wineboot", "--init"], timeout=300)
        self.wait_server()
        fonts = os.path.join(self.env["WINEPREFIX"], "drive_c", "windows", "Fonts")
        if done.returncode != 0 or not os.path.isdir(fonts):
            raise Failed(f"the Wine prefix was not made (status {done.returncode})")
        # Qt asks for MS Shell Dlg (Tahoma), and the caption buttons are drawn in Marlett.
        for font in glob.glob("/usr/share/wine/fonts/*.ttf"):
            shutil.copy(font, fonts)
        print(f"Wine prefix made in {time.monotonic() - started:.0f} s", flush=True)

    def set_dpi(self, dpi):
        done = self.run(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                         "/d", str(dpi), "/f"])
        check(done.returncode == 0, f"Wine's LogPixels set to {dpi}")
        self.wait_server()

    def wait_server(self):
        subprocess.run([self.wineserver, "-w"], env=self.env, timeout=120)

    def end(self):
        subprocess.run([self.wineserver, "-k"], env=self.env, timeout=60)


class Window:
    """The running program, seen from the X side: its windows by their titles."""

    def __init__(self, screen, wine, exe, device, cwd):
        self.screen = screen
        self.process = screen.start("configurator", [wine.wine, exe, "--emulator", windows_path(device)],
                                    env=wine.env)
        self.cwd = cwd

    def find(self, title):
        found = self.screen.run_text(["xdotool", "search", "--all", "--onlyvisible", "--name", f"^{title}$"])
        return [int(w) for w in found.split()]

    def wait(self, title, timeout=TIMEOUT):
        found = desktop.wait_for(lambda: self.find(title), timeout, 0.1)
        if not found:
            raise Failed(f"no window {title!r} came up")
        return found[0]

    def wait_gone(self, title, timeout=TIMEOUT):
        if not desktop.wait_for(lambda: not self.find(title), timeout, 0.1):
            raise Failed(f"the window {title!r} stayed")

    def keys(self, *keys, window=None):
        if window is not None:
            self.screen.run_text(["xdotool", "windowactivate", "--sync", str(window)])
        self.screen.run_text(["xdotool", "key", "--clearmodifiers", "--delay", "80"] + list(keys))

    def type(self, text):
        self.screen.run_text(["xdotool", "type", "--clearmodifiers", "--delay", "60", text])

    def main(self):
        return self.wait(TITLE)

    def shoot(self, window, path):
        """The window with its frame as a PNG file; checks that it is drawn."""
        from PIL import ImageGrab
        x, y, w, h = self.screen.frame_geometry(window)
        picture = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=self.screen.env["DISPLAY"]).convert("RGB")
        picture.save(path)
        colours = picture.getcolors(w * h)
        commonest = max(count for count, _ in colours)
        dark = sum(count for count, (r, g, b) in colours if r + g + b < 240)
        check(len(colours) >= 16 and commonest < 0.95 * w * h and dark > 0.002 * w * h,
              f"{os.path.basename(path)} is drawn ({w}x{h}, {len(colours)} colours, "
              f"{100 * dark / (w * h):.1f}% dark)")
        return picture

    def close(self):
        self.keys("alt+F4", window=self.main())
        try:
            status = self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failed("the window did not end on Alt+F4")
        check(status == 0, f"the program ended with status 0 ({status})")


# -- the scenario -------------------------------------------------------------------------

def bad_command_lines(wine, exe, folder):
    for args, message in [(["--bogus"], "nimbo-configurator: unknown option --bogus\n\nUsage: nimbo-configurator"),
                          ([folder], f"nimbo-configurator: unexpected argument {folder}\n\nUsage: ")]:
        done = wine.run([exe] + args)
        said = done.stderr.decode("utf-8", errors="replace").replace("\r\n", "\n")  # a Windows text stream
        check(done.returncode == 2 and said.startswith(message),
              f"{args} ends with status 2 and its message ({done.returncode}: {said[:80]!r})")
    done = wine.run([exe, "--help"])
    check(done.returncode == 0 and done.stdout.startswith(b"Usage: nimbo-configurator"), "--help prints the usage")


def start(screen, wine, exe, device, folder, shots):
    window = Window(screen, wine, exe, device, folder)
    seen = {}

    def look():
        for title in (SPLASH, TITLE):
            if title not in seen and window.find(title):
                seen[title] = time.monotonic()
        return TITLE in seen

    splash_shot = False
    deadline = time.monotonic() + TIMEOUT
    while not look() and time.monotonic() < deadline:
        if SPLASH in seen and not splash_shot and time.monotonic() - seen[SPLASH] > 0.5 and window.find(SPLASH):
            window.shoot(window.find(SPLASH)[0], os.path.join(shots, "splash.png"))
            splash_shot = True
        time.sleep(0.05)
    check(SPLASH in seen, "the splash came up")
    check(TITLE in seen and seen[TITLE] > seen[SPLASH], f"then the main window {TITLE!r}")
    check(not window.find(SPLASH), "and the splash is gone")
    time.sleep(1.0)  # the first paint
    return window


def read_and_save(window, folder, expected, shots):
    window.keys("alt+r", window=window.main())
    box = window.wait(BOX_CAPTION)
    time.sleep(0.5)
    window.shoot(box, os.path.join(shots, "firmware-version-box.png"))
    check(True, "Read config showed the firmware version box")
    window.keys("Return", window=box)
    window.wait_gone(BOX_CAPTION)

    saved = os.path.join(folder, "config", "nimbo.cfg")
    window.keys("alt+s", window=window.main())
    dialog = window.wait("Save As")
    time.sleep(1.0)
    window.shoot(dialog, os.path.join(shots, "save-dialog.png"))
    window.keys("Return", window=dialog)  # the name it offers, in the program's config folder
    window.wait_gone("Save As")
    check(desktop.wait_for(lambda: os.path.exists(saved), 20, 0.1), "Save to file wrote config\\nimbo.cfg")
    time.sleep(0.5)
    check(read(saved) == read(expected), "the saved file is byte for byte what nimbo-cli read -o wrote")


def type_and_write(wine, window, cli, folder, device, before, expected):
    window.keys("alt+t", window=window.main())  # the Telnet page; the focus on its first field, the user
    window.keys("ctrl+a")
    window.type("winetest")
    window.keys("alt+w")
    check(desktop.wait_for(lambda: read(device) != before, 30, 0.2), "Write config changed the device")
    time.sleep(1.0)
    check(not window.find(BOX_CAPTION) and not window.find("Information") and not window.find("No backup"),
          "no message box")
    backups = sorted(glob.glob(os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                            "nimbo-configurator", "backups", "no-serial", "*.bin")))
    check(len(backups) == 1 and read(backups[0]) == before,
          f"Write config kept what the device held in the local application data folder ({backups})")

    # The same settings through nimbo-cli, onto the device as it was before.
    settings = os.path.join(folder, "typed.cfg")
    with open(settings, "wb") as f:
        f.write(read(expected).replace(b"\nTelnet_user=operator", b"\nTelnet_user=winetest"))
    check(read(settings) != read(expected), "the reference settings have the typed user")
    reference = os.path.join(folder, "reference.bin")
    with open(reference, "wb") as f:
        f.write(before)
    wine.cli(cli, ["--emulator", windows_path(reference), "write", "--no-backup", windows_path(settings)], "write")
    written, wanted = read(device), bytearray(read(reference))
    # The write id is drawn from the second of the write: the window's is carried over, and
    # the checksum that covers it made anew.
    wanted[WRITE_ID] = written[WRITE_ID]
    wanted[CHECKSUM] = (sum(wanted[CHECKSUMMED]) & 0xFFFFFFFF).to_bytes(4, "little")
    differ = [n for n in range(len(wanted)) if n >= len(written) or written[n] != wanted[n]]
    check(not differ and len(written) == len(wanted),
          "the device holds what nimbo-cli write of the same settings leaves (with the write id of its second)"
          + (f"; bytes differ at {differ[:12]}" if differ else ""))


def upload(wine, window, cli, folder, device):
    firmware = os.path.join(folder, "firmware", "firmware.bin")
    with open(firmware, "wb") as f:
        f.write(bytes(range(100)))  # four pages, the last one partly filled
    window.keys("alt+u", window=window.main())
    dialog = window.wait("Choose firmware file")
    time.sleep(1.0)
    window.type("firmware.bin")  # the dialog starts in the program's firmware folder
    window.keys("Return")
    window.wait_gone("Choose firmware file")
    stored = device + ".fw"
    check(desktop.wait_for(lambda: os.path.exists(stored), 30, 0.2), "Upload firmware stored FILE.fw")
    time.sleep(1.0)
    reference = os.path.join(folder, "reference.bin")
    wine.cli(cli, ["--emulator", windows_path(reference), "firmware", "--no-backup", windows_path(firmware)], "firmware")
    check(read(stored) == read(reference + ".fw"), "FILE.fw holds what nimbo-cli firmware stores")
    del dialog


def shoot_pages(window, shots, scale):
    main = window.main()
    pictures = []
    for key, name in PAGES:
        window.keys(f"alt+{key}", window=main)
        time.sleep(0.7)
        pictures.append(window.shoot(main, os.path.join(shots, f"{scale}-{name}.png")))
    check(all(a.tobytes() != b.tobytes() for a, b in zip(pictures, pictures[1:])),
          f"at {scale}% each Alt shortcut shows another page")
    return pictures[0].size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--device-config", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    if not os.access(args.wine, os.X_OK):
        print("skipped: Wine is not installed")
        return desktop.SKIP
    shots = args.screenshots
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)

    work = tempfile.mkdtemp(prefix="nimbo-wine-window-")
    # Outside every Windows code page: the UTF-16 command line and names carry it.
    folder = os.path.join(work, "Zählwerk Δ")
    for sub in ("config", "firmware"):
        os.makedirs(os.path.join(folder, sub))
    exe = os.path.join(folder, "nimbo-configurator.exe")
    try:
        os.link(args.window, exe)
    except OSError:
        shutil.copy(args.window, exe)

    try:
        screen = desktop.Desktop(1280, 1024, window_manager=True).__enter__()
    except desktop.Unavailable as e:
        shutil.rmtree(work, ignore_errors=True)
        print("skipped:", e)
        return desktop.SKIP
    wine = Wine(args.wine, screen, os.path.join(work, "prefix"))
    try:
        wine.boot()
        # The device starts with the fixture's settings, but for the clock: a write that
        # takes the computer's time would differ from one second to the next.
        start_settings = os.path.join(folder, "start.cfg")
        with open(start_settings, "wb") as f:
            f.write(read(args.device_config).replace(b"\nUploadpctime=1", b"\nUploadpctime=0"))
        device = os.path.join(folder, "device.bin")
        wine.cli(args.cli, ["--emulator", windows_path(device), "write", "--no-backup", windows_path(start_settings)], "write")
        expected = os.path.join(folder, "expected.cfg")
        wine.cli(args.cli, ["--emulator", windows_path(device), "read", "-o", windows_path(expected)], "read")

        bad_command_lines(wine, exe, folder)

        window = start(screen, wine, exe, device, folder, shots)
        read_and_save(window, folder, expected, shots)
        before = read(device)
        type_and_write(wine, window, args.cli, folder, device, before, expected)
        upload(wine, window, args.cli, folder, device)
        size_100 = shoot_pages(window, shots, 100)
        window.close()

        wine.set_dpi(144)
        window = start(screen, wine, exe, device, folder, shots)
        size_150 = shoot_pages(window, shots, 150)
        window.close()
        ratio = size_150[0] / size_100[0], size_150[1] / size_100[1]
        check(all(1.3 < r < 1.7 for r in ratio), f"at 150% the window is half as large again ({size_100} -> {size_150})")
        print(f"passed; screenshots in {shots}")
        return 0
    except Failed as e:
        print("FAILED:", e)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        wine.end()
        screen.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
