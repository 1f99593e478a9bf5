#!/usr/bin/env python3
"""Checks that every #include in src/ goes down the layers, never up or sideways.

The core folders, lowest first (folders on one line are peers and may not include each other):
    platform; storage; analytics; remote, facetracking; ui; browser; screens; app
The Linux host, src/linux/<feature>, lowest first:
    services; camera, webkit, ui; screens; app
A core folder never includes the host; a host folder may include any core folder.

Usage: check-includes.py [SRC_DIR]   (default: the src/ beside this script's folder)
Prints one line per include that goes the wrong way and exits 1 when there is any.
"""
import os
import re
import sys

CORE = [["platform"], ["storage"], ["analytics"], ["remote", "facetracking"], ["ui"], ["browser"],
        ["screens"], ["app"]]
HOST = [["services"], ["camera", "webkit", "ui"], ["screens"], ["app"]]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def ranks(layers, prefix):
    return {prefix + name: rank for rank, names in enumerate(layers) for name in names}


RANK = {**ranks(CORE, ""), **ranks(HOST, "linux/")}
HOST_BASE = len(CORE)  # every host folder stands above the whole core


def layer_of(path):
    """The layer folder of a path relative to src/ ("linux/ui", "browser"), or None."""
    parts = path.split("/")
    if parts[0] == "linux" and len(parts) > 2:
        return "linux/" + parts[1]
    if len(parts) > 1 and parts[0] != "linux":
        return parts[0]
    return None


def rank_of(layer):
    if layer.startswith("linux/"):
        return HOST_BASE + RANK[layer]
    return RANK[layer]


def check(src):
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            own = layer_of(path)
            if own is None:
                continue
            if own not in RANK:
                faults.append(f"{path}: folder {own} is in no layer")
                continue
            with open(os.path.join(root, name), encoding="utf-8") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                other = layer_of(included)
                if other is None or other == own:
                    continue
                if other not in RANK:
                    if os.path.exists(os.path.join(src, included)):
                        faults.append(f"{path}: includes {included}, whose folder is in no layer")
                    continue
                if rank_of(other) >= rank_of(own):
                    faults.append(f"{path}: includes {included} ({other} is not below {own})")
    return faults


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = check(src)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
