#!/usr/bin/python3
"""Writes a JSON font whose masters are another font's masters, each taken several times.

A family of many masters for measuring the engine's memory and time, made from the sample alone:
with --times 3 the sample's Hairline, Regular and Black become nine masters, in the order Hairline,
Regular, Black, Hairline 2, Regular 2, Black 2, Hairline 3, ... Every copy has its own id (m3, m4,
...), its own name and its own kerning (the original's), and keeps the original's outlines, metrics
and widths, so a copy is kerned as its original is. Each copy sits one unit further along the first
axis (Hairline 2 at 101, Hairline 3 at 102 for Hairline at 100), so that no two masters share a
place in the design space, which an interpolation between them could not tell apart. Instances are
left as they are.

Usage: tools/repeat_masters.py IN.json OUT.json [--times N]
Example: tools/repeat_masters.py samples/Lato.json /tmp/Lato9.json
"""

import argparse
import copy
import json
import sys


def repeat_masters(font, times):
    masters = font["masters"]
    new_id = {}  # (original id, copy number) -> id
    taken = {m["id"] for m in masters}
    counter = 0
    for k in range(1, times):
        for m in masters:
            while f"m{counter}" in taken:
                counter += 1
            new_id[(m["id"], k)] = f"m{counter}"
            taken.add(f"m{counter}")

    def name_of(m, k):
        return m["name"] if k == 0 else f"{m['name']} {k + 1}"

    out_masters = list(masters)
    for k in range(1, times):
        for m in masters:
            c = copy.deepcopy(m)
            c["id"] = new_id[(m["id"], k)]
            c["name"] = name_of(m, k)
            if c["axesValues"]:
                c["axesValues"][0] = c["axesValues"][0] + k
            out_masters.append(c)
    font["masters"] = out_masters

    for g in font["glyphs"]:
        layers = []
        for k in range(times):
            for layer in g["layers"]:
                if k == 0:
                    layers.append(layer)
                    continue
                c = copy.deepcopy(layer)
                master = next(m for m in masters if m["id"] == layer["associatedMasterId"])
                if layer["layerId"] == layer["associatedMasterId"]:
                    c["layerId"] = new_id[(master["id"], k)]
                else:
                    c["layerId"] = f"{layer['layerId']}.{k + 1}"
                c["associatedMasterId"] = new_id[(master["id"], k)]
                if layer["kind"] == "master":
                    c["name"] = name_of(master, k)
                layers.append(c)
        g["layers"] = layers

    if font["kerning"] is not None:
        kerning = dict(font["kerning"])
        for k in range(1, times):
            for m in masters:
                if m["id"] in font["kerning"]:
                    kerning[new_id[(m["id"], k)]] = copy.deepcopy(font["kerning"][m["id"]])
        font["kerning"] = kerning
    return font


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--times", type=int, default=3, help="copies of each master (default 3)")
    args = parser.parse_args()
    if args.times < 1:
        sys.exit("repeat_masters.py: --times must be at least 1")
    with open(args.input, encoding="utf-8") as f:
        font = json.load(f)
    font = repeat_masters(font, args.times)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(json.dumps(font, ensure_ascii=False, allow_nan=False, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
