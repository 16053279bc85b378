#!/usr/bin/python3
"""Drives the real window as a screen reader does: over the accessibility bus (AT-SPI),
under Xvfb and a window manager, against an emulated device kept in a file.

    screen-reader-test.py --window CONFIGURATOR --cli NIMBO_CLI --device-config FILE.cfg

Controls are found by their accessible names only. Fields are typed into through the
editable-text interface, buttons and page tabs pressed through their action, choice lists
opened through their action and answered with keys, as a person with a screen reader would.
The file dialogs are the window's own ones, answered the same way.

The window is given two emulated Nimbos and told with --device to use the second.

Checks: Read config fills the fields from the chosen device, and a closed choice list reads
its item; a beacon rate of 2 gives the range message and puts the focus on that field, on its
page; Save to file then Read from file brings back what was saved; Upload firmware shows its
page lines and the progress bar its range; the other Nimbo is left as it was.

Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb or the buses cannot start here).
"""

import argparse
import configparser
import os
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

TITLE = "Nimbo Configurator v1.09"
TIMEOUT = 20
pyatspi = None  # imported once the desktop's buses are there


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)
    print("ok:", what, flush=True)


# -- the accessible tree ------------------------------------------------------------------

def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:
        return []


def application_of(pid):
    """The application on the accessibility bus that process `pid` runs, or None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(node):
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        stack.extend(reversed(children(current)))


def find_all(root, name=None, role=None):
    found = []
    for node in walk(root):
        try:
            if (name is None or node.name == name) and (role is None or node.getRoleName() == role):
                found.append(node)
        except Exception:
            continue
    return found


def find(root, name, role=None, timeout=TIMEOUT):
    found = desktop.wait_for(lambda: find_all(root, name, role), timeout, step=0.2)
    if not found:
        raise Failed(f"no {role or 'control'} named {name!r}")
    return found[0]


def role(node):
    """The role's name; empty for an object that has gone meanwhile (a closed box)."""
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name_of(node):
    try:
        return node.name
    except Exception:
        return ""


def has_state(node, state):
    return node.getState().contains(state)


def text_of(node):
    return node.queryText().getText(0, -1)


class Window:
    def __init__(self, screen, app):
        self.screen = screen
        self.app = app
        self.frame = find(app, TITLE, "frame")

    def field(self, name):
        return find(self.frame, name)

    def type_into(self, name, text):
        node = self.field(name)
        node.queryEditableText().setTextContents(text)
        check(text_of(node) == text, f"{name!r} takes {text!r}")

    def text(self, name):
        return text_of(self.field(name))

    def press(self, name, role="push button"):
        find(self.frame, name, role).queryAction().doAction(0)

    def show_page(self, caption):
        find(self.frame, caption, "page tab").queryAction().doAction(0)
        check(desktop.wait_for(lambda: self.page() == caption, 5, 0.1), f"page {caption!r} shown")

    def page(self):
        """The page shown: the tab row is named by it."""
        rows = find_all(self.frame, role="page tab list")
        return name_of(rows[0]) if rows else None

    def open_list(self, name):
        """Opens the choice list; gives its list items once the current one has the focus."""
        box = find(self.frame, name, "combo box")
        box.queryAction().doAction(0)
        items = [n for n in walk(box) if role(n) == "list item"]
        desktop.wait_for(
            lambda: [n for n in items if has_state(n, pyatspi.STATE_FOCUSED) or has_state(n, pyatspi.STATE_SELECTED)],
            5, 0.1)
        return items

    def choose(self, name, keys):
        """Picks an item of a choice list with the keyboard: choice lists have no selection
        interface over AT-SPI."""
        self.open_list(name)
        self.screen.run_text(["xdotool", "key", "--delay", "80"] + keys + ["Return"])
        time.sleep(0.3)

    def choice(self, name):
        """The item a choice list shows. Over AT-SPI a combo box tells no value of its own:
        as with a screen reader, the list is opened, its current item read, and closed."""
        current = [n for n in self.open_list(name)
                   if has_state(n, pyatspi.STATE_FOCUSED) or has_state(n, pyatspi.STATE_SELECTED)]
        self.screen.run_text(["xdotool", "key", "Escape"])
        time.sleep(0.3)
        return name_of(current[0]) if current else None

    def shown_item(self, name):
        """The item a closed choice list shows, read as a screen reader reads it: the list is
        found by its setting, and its text is the item."""
        box = find(self.frame, name, "combo box")
        if "Text" not in pyatspi.utils.listInterfaces(box):
            raise Failed(f"the choice list {name!r} has no text")
        return text_of(box)

    def log(self):
        return text_of(find(self.frame, "Log")).splitlines()

    def wait_log(self, line, timeout=TIMEOUT):
        if not desktop.wait_for(lambda: line in self.log(), timeout, 0.2):
            raise Failed(f"the log never showed {line!r}; it has {self.log()[-5:]}")

    def alerts(self):
        return [c for c in children(self.app) if role(c) == "alert"]

    def answer_alert(self, timeout=TIMEOUT):
        """Waits for a message box, gives (caption, text) and presses its OK button."""
        boxes = desktop.wait_for(self.alerts, timeout, 0.2)
        if not boxes:
            raise Failed("no message box came up")
        box = boxes[0]
        caption = box.name
        labels = [text_of(n) if "Text" in pyatspi.utils.listInterfaces(n) else n.name
                  for n in find_all(box, role="label")]
        text = next((t for t in labels if t), "")
        find(box, "OK", "push button").queryAction().doAction(0)
        desktop.wait_for(lambda: not self.alerts(), 5, 0.1)
        return caption, text

    def answer_file_dialog(self, title, path, accept):
        """Types a path into the window's file dialog and presses its accept button."""
        dialog = desktop.wait_for(
            lambda: [c for c in children(self.app) if role(c) in ("dialog", "file chooser") and name_of(c) == title],
            TIMEOUT, 0.2)
        if not dialog:
            raise Failed(f"no file dialog {title!r} came up")
        dialog = dialog[0]
        name_field = [n for n in find_all(dialog, role="text") if "EditableText" in pyatspi.utils.listInterfaces(n)
                      and n.name.startswith("File name")]
        if not name_field:
            raise Failed(f"the {title!r} dialog has no file name field")
        name_field[0].queryEditableText().setTextContents(path)
        find(dialog, accept, "push button").queryAction().doAction(0)
        desktop.wait_for(lambda: not [c for c in children(self.app) if name_of(c) == title], 5, 0.1)


# -- the scenario -------------------------------------------------------------------------

def read_config(window, device):
    window.press("Read config")
    window.wait_log("Eeprom read success.")
    caption, text = window.answer_alert()
    check(caption == "Nimbo Configurator", f"the firmware version is shown in a message ({text!r})")
    log = window.log()
    check(log[0] == "Nimbo found, vid: Vid_0483, pid: A049", "the log names the device")
    check([l for l in log if l.startswith("Page read: ")] == [f"Page read: {n}/64" for n in range(1, 65)],
          "the log shows every page read")
    for section, key, name in [("APRSISWeather", "Callsign", "Callsign"), ("Device", "Latitude", "Latitude"),
                               ("Telnet", "Telnet_port", "Telnet port"), ("Network", "Ipaddr3", "IP Address octet 4"),
                               ("Beacons", "Beacon8_msg", "Beacon 8 message"),
                               ("APRS-IS", "Aprsis1_servername", "Server 1")]:
        check(window.text(name) == device[section][key], f"Read config put {device[section][key]!r} into {name!r}")
    check(window.choice("Weather send method") == "\"Rapid fire\"", "Read config chose the device's send method")
    # A closed list is read without opening it: named by its setting, its text the item.
    for name, item in [("Weather send method", "\"Rapid fire\""), ("Beacon 2 destination", "APQK020"),
                       ("Beacon 3 destination", "BEACON0")]:
        shown = window.shown_item(name)
        check(shown == item, f"the closed list {name!r} reads {item!r} ({shown!r})")


def rate_out_of_range(window):
    window.show_page("Device settings")  # the rate's page is not the one shown
    window.type_into("Beacon 3 TX rate", "2")
    window.press("Write config")
    caption, text = window.answer_alert()
    check((caption, text) == ("Information", "Beacon 3 tx rate (APRSIS) range error (5 - 1440)."),
          f"a rate of 2 gives the range message ({caption!r}: {text!r})")
    field = window.field("Beacon 3 TX rate")
    focused = desktop.wait_for(lambda: has_state(field, pyatspi.STATE_FOCUSED), 5, 0.1)
    check(focused, "the focus is on the beacon's rate" + (
        "" if focused else f" (it is on {[name_of(n) for n in walk(window.frame) if has_state(n, pyatspi.STATE_FOCUSED)]})"))
    check(window.page() == "APRS-IS Beacons", "the beacon page is shown")
    check(not [l for l in window.log() if l.startswith("Page written")], "nothing was written")
    window.type_into("Beacon 3 TX rate", "5")


def save_and_read_back(window, folder):
    saved = os.path.join(folder, "saved.cfg")
    window.type_into("Callsign", "SP9XYZ")
    window.show_page("WeatherUnderground")
    window.choose("Weather send method", ["Home"])
    check(window.choice("Weather send method") == "Normal", "the send method is chosen with the keyboard")
    check(window.shown_item("Weather send method") == "Normal", "the closed list reads the chosen item")
    window.press("Save to file")
    window.answer_file_dialog("Save As", saved, "Save")
    check(desktop.wait_for(lambda: os.path.exists(saved), 10, 0.1), "Save to file wrote the file")
    window.type_into("Callsign", "OTHER")
    window.choose("Weather send method", ["End"])
    check(window.choice("Weather send method") == "\"Rapid fire\"", "the send method was changed again")
    window.press("Read from file")
    window.answer_file_dialog("Read configuration from file", saved, "Open")
    check(desktop.wait_for(lambda: window.text("Callsign") == "SP9XYZ", 10, 0.1),
          "Read from file brought the saved callsign back")
    check(window.choice("Weather send method") == "Normal", "Read from file brought the saved send method back")
    check(not window.alerts(), "no message box")


def upload(window, folder):
    firmware = os.path.join(folder, "firmware.bin")
    with open(firmware, "wb") as f:
        f.write(bytes(range(100)))  # four pages, the last one partly filled
    before = len(window.log())
    window.press("Upload firmware")
    window.answer_file_dialog("Choose firmware file", firmware, "Open")
    window.wait_log("Firmware upgrade success")
    lines = window.log()[before:]
    # The device's configuration is kept before the first page is sent.
    backup = lines.pop(1) if len(lines) > 1 else ""
    prefix = "Backup of the device's configuration: "
    check(backup.startswith(prefix) and os.path.isfile(backup[len(prefix):]),
          f"the upload keeps a backup first ({backup!r})")
    check(lines == ["Nimbo found, vid: Vid_0483, pid: A049", "Page written: 1/4", "Page written: 2/4",
                    "Page written: 3/4", "Page written: 4/4", "Firmware upgrade success"],
          f"the upload logs its pages ({lines})")
    bar = find(window.frame, "Progress", "progress bar").queryValue()
    check((bar.minimumValue, bar.maximumValue, bar.currentValue) == (0, 4, 0),
          "the progress bar ran over the four pages and is back at 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--device-config", required=True)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="nimbo-screen-reader-")
    device_file = os.path.join(folder, "device.bin")
    # The emulated device starts with the fixture's configuration.
    subprocess.run([args.cli, "--emulator", device_file, "write", "--no-backup", args.device_config], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    device = configparser.ConfigParser(interpolation=None)
    device.optionxform = str
    device.read(args.device_config, encoding="latin-1")

    global pyatspi
    try:
        screen = desktop.Desktop(1280, 1024, window_manager=True, accessibility=True).__enter__()
    except desktop.Unavailable as e:
        print("skipped:", e)
        return desktop.SKIP
    try:
        screen.adopt_environment()
        import pyatspi as atspi  # noqa: E402
        pyatspi = atspi
        # Two emulated Nimbos; the window is told to use the second, which holds the fixture.
        other_file = os.path.join(folder, "other.bin")
        program = screen.start("configurator", [args.window, "--emulator", other_file, "--emulator", device_file,
                                                "--device", "emulated:nimbo-2"])

        app = desktop.wait_for(lambda: application_of(program.pid), TIMEOUT, 0.2)
        if app is None:
            raise Failed("the window never showed up on the accessibility bus")
        window = Window(screen, app)
        with open(other_file, "rb") as f:
            other_before = f.read()
        read_config(window, device)
        rate_out_of_range(window)
        save_and_read_back(window, folder)
        upload(window, folder)
        with open(other_file, "rb") as f:
            check(f.read() == other_before and not os.path.exists(other_file + ".fw"),
                  "the other emulated Nimbo was left as it was")
        print("passed")
        return 0
    except Failed as e:
        print("FAILED:", e)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        screen.close()


if __name__ == "__main__":
    sys.exit(main())
