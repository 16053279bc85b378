#!/usr/bin/python3
"""Gathers the licences of a static Qt build for those who pass it on: Qt's own (LGPL-3.0,
with the GPL-3.0 it builds on) and those of every third-party part compiled into it, as
Qt's attribution files (qt_attribution.json) list them. A part counts when a file of it was
compiled or included in the build, as Ninja's dependency log tells.

    qt-licences.py SOURCE BUILD OUT

OUT gets LGPL-3.0-only.txt, GPL-3.0-only.txt, THIRD-PARTY.txt (one entry per part: name,
version, licence, copyright, where it is used) and third-party/ID/ with each part's
licence and copyright files.
"""

import json
import os
import shutil
import subprocess
import sys


def used_files(build):
    """Every file that went into the build: the sources compiled and what they included."""
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    used = set()
    for line in deps.splitlines():
        if line.startswith((" ", "\t")) and line.strip():
            used.add(os.path.realpath(os.path.join(build, line.strip())))
    return used


def entries(path):
    # Qt's attribution files have line breaks inside strings and repeated keys (the last
    # one counts, as for Qt's own scanner).
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def is_used(folder, entry, used):
    if "Files" in entry:
        places = [os.path.join(folder, name) for name in entry["Files"].split()]
    elif "Path" in entry:
        places = [os.path.join(folder, entry["Path"])]
    else:
        places = [folder]
    for place in (os.path.realpath(p) for p in places):
        if place in used or any(f.startswith(place + os.sep) for f in used):
            return True
    return False


def licence_files(entry):
    files = entry.get("LicenseFiles") or entry.get("LicenseFile", "").split()
    if isinstance(files, str):
        files = files.split()
    if "CopyrightFile" in entry:
        files = files + [entry["CopyrightFile"]]
    return files


def main():
    source, build, out = (os.path.realpath(a) for a in sys.argv[1:4])
    used = used_files(build)
    if not used:
        sys.exit("qt-licences: the build's dependency log is empty")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "third-party"))
    for name in ("LGPL-3.0-only.txt", "GPL-3.0-only.txt"):
        shutil.copy(os.path.join(source, "LICENSES", name), out)

    parts = []
    for folder, dirs, files in os.walk(os.path.join(source, "src")):
        dirs.sort()
        if "qt_attribution.json" not in files:
            continue
        for entry in entries(os.path.join(folder, "qt_attribution.json")):
            if not is_used(folder, entry, used):
                continue
            target = os.path.join(out, "third-party", entry["Id"])
            os.makedirs(target, exist_ok=True)
            copied = []
            for name in licence_files(entry):
                shutil.copy(os.path.join(folder, name), target)
                copied.append(os.path.basename(name))
            parts.append((entry, copied))

    with open(os.path.join(out, "THIRD-PARTY.txt"), "w", encoding="utf-8") as f:
        f.write("Third-party parts compiled into this program with Qt, as Qt's attribution files\n"
                "list them. Their licence texts are in third-party/<Id>/.\n")
        for entry, copied in sorted(parts, key=lambda p: p[0]["Id"]):
            f.write(f"\n{entry['Name']} ({entry['Id']})" + (f", version {entry['Version']}" if "Version" in entry else "")
                    + f"\n  Licence: {entry.get('License', '')} ({entry.get('LicenseId', '')})\n")
            if "Copyright" in entry:
                copyright = " ".join(str(entry["Copyright"]).split())
                f.write(f"  Copyright: {copyright}\n")
            if "Homepage" in entry:
                f.write(f"  Home page: {entry['Homepage']}\n")
            f.write(f"  Used: {' '.join(str(entry.get('QtUsage', '')).split())}\n")
            paths = [f"third-party/{entry['Id']}/{name}" for name in copied]
            f.write(f"  Files: {', '.join(paths) or '-'}\n")
    print(f"qt-licences: Qt's licences and {len(parts)} third-party parts in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
