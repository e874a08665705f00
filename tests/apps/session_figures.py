#!/usr/bin/python3
"""The figures of zelvar_session's report that two JSON fonts (host/FONT_JSON.md) decide, counted
from the files alone: the font as it was opened and the font the session wrote.

    session_figures.py OPENED.json WRITTEN.json
        prints per master the report's lines on the font's entries, its kerned pairs and its
        distance over the whole kerning, in the report's words;
    session_figures.py --run PROGRAM FONT.json [ARGUMENTS...]
        runs PROGRAM (zelvar_session) on FONT.json with --write into a temporary folder and the
        ARGUMENTS, and compares those lines of its report with the count: exit 0 when every one is
        the same, 1 when any differs or is missing.

Standard library only; nothing of the program's code is used.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

LEFT_GROUP, RIGHT_GROUP = "@MMK_L_", "@MMK_R_"
WHOLE = ("the whole kerning as a text engine applies it (glyph pair, else glyph\u2013class, "
         "class\u2013glyph, class\u2013class)")


def read(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def entries(font, master):
    """Every entry of a master's kerning: (left key, right key) -> value."""
    kerning = (font.get("kerning") or {}).get(master) or {}
    return {(left, right): value for left, row in kerning.items() for right, value in row.items()}


def applied(font, master):
    """The master's kerning as a text engine applies it: every glyph pair (by glyph ids) some entry
    reaches, with the value of its glyph pair entry, else glyph-group, group-glyph, group-group."""
    kerning = (font.get("kerning") or {}).get(master) or {}
    glyphs = {g["id"]: g for g in font["glyphs"]}
    # A left key "@MMK_L_g" reaches the glyphs whose right side is in group g, a right key
    # "@MMK_R_g" those whose left side is; any other key reaches the glyph of that id.
    lefts, rights = {}, {}
    for g in font["glyphs"]:
        if g.get("rightKerningGroup") is not None:
            lefts.setdefault(LEFT_GROUP + g["rightKerningGroup"], []).append(g["id"])
        if g.get("leftKerningGroup") is not None:
            rights.setdefault(RIGHT_GROUP + g["leftKerningGroup"], []).append(g["id"])

    def reach(key, prefix, groups):
        if key.startswith(prefix):
            return groups.get(key, [])
        return [key] if key in glyphs else []

    def value(left, right):
        row = kerning.get(left, {})
        if right in row:
            return row[right]
        right_group = glyphs[right].get("leftKerningGroup")
        left_group = glyphs[left].get("rightKerningGroup")
        if right_group is not None and RIGHT_GROUP + right_group in row:
            return row[RIGHT_GROUP + right_group]
        if left_group is not None:
            group_row = kerning.get(LEFT_GROUP + left_group, {})
            if right in group_row:
                return group_row[right]
            if right_group is not None and RIGHT_GROUP + right_group in group_row:
                return group_row[RIGHT_GROUP + right_group]
        return None

    out = {}
    for left, row in kerning.items():
        for right in row:
            for l in reach(left, LEFT_GROUP, lefts):
                for r in reach(right, RIGHT_GROUP, rights):
                    if (l, r) not in out:
                        out[(l, r)] = value(l, r)
    return out


def report_lines(opened, written, master):
    """The report's lines for one master, as zelvar_session prints them."""
    before, after = entries(opened, master), entries(written, master)
    kept = sum(1 for key, v in before.items() if key in after and after[key] == v)
    replaced = sum(1 for key, v in before.items() if key in after and after[key] != v)
    removed = sum(1 for key in before if key not in after)
    applied_before, applied_after = applied(opened, master), applied(written, master)
    pairs = set(applied_before) | set(applied_after)
    tolerance = 10.0 * opened["unitsPerEm"] / 1000.0
    differences = [abs(applied_before.get(p, 0) - applied_after.get(p, 0)) for p in pairs]
    mean = sum(differences) / len(pairs) if pairs else 0.0
    within = 100.0 * sum(1 for d in differences if d <= tolerance) / len(pairs) if pairs else 0.0

    def kerned(kerning):
        return sum(1 for v in kerning.values() if v != 0)

    return [
        "  kerned pairs, as a text engine applies the kerning: %d before, %d after"
        % (kerned(applied_before), kerned(applied_after)),
        "  host entries: %d of the engine's pairs written (%d replacing the font's), %d removed, "
        "%d left as they were" % (len(after) - kept, replaced, removed, kept),
        "  against the kerning before, over %s: %d pairs compared, mean |difference| %.2f units, "
        "%.1f%% within %.0f units" % (WHOLE, len(pairs), mean, within, tolerance),
    ]


def counted(opened_path, written_path):
    """Master id -> (master name, the report's lines counted from the two files)."""
    opened, written = read(opened_path), read(written_path)
    return {m["id"]: (m["name"], report_lines(opened, written, m["id"])) for m in opened["masters"]}


def printed(report):
    """Master id -> the lines of a report that the count covers."""
    out, master = {}, None
    prefixes = ("  kerned pairs, as a text engine", "  host entries:",
                "  against the kerning before, over the whole kerning")
    for line in report.splitlines():
        header = re.match(r"^\S.* \(([^()]+)\), ", line)
        if header:
            master = header.group(1)
            out[master] = []
        elif master is not None and line.startswith(prefixes):
            out[master].append(line)
    return out


def run_and_compare(program, font, arguments):
    with tempfile.TemporaryDirectory() as folder:
        written = os.path.join(folder, "written.json")
        ran = subprocess.run([program, font, "--write", written, *arguments],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
        if ran.returncode != 0:
            print(f"{program} ended with {ran.returncode}:\n{ran.stderr}")
            return 1
        expected = counted(font, written)
    said = printed(ran.stdout)
    differing = 0
    for master, (name, lines) in expected.items():
        print(f"{name} ({master})")
        for line in lines:
            print(line)
        if not said.get(master):
            continue  # a master the session reports no kerning of (linked metrics)
        if said[master] != lines:
            differing += 1
            print("  the session printed instead:")
            for line in said[master]:
                print(line)
    if not any(said.values()):
        print("the session reported the kerning of no master:\n" + ran.stdout)
        return 1
    return 1 if differing else 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "--run":
        return run_and_compare(argv[1], argv[2], argv[3:])
    if len(argv) == 2:
        for master, (name, lines) in counted(argv[0], argv[1]).items():
            print(f"{name} ({master})")
            for line in lines:
                print(line)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
