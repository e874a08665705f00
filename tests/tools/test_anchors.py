"""Composite glyphs as a font editor holds them: marks carry `_` anchors (from GPOS mark attachment,
else found from category and placement), components that draw nothing are left out, and the glyphs a
composite sets side by side stay the only pairs the host takes from composites."""

import contextlib
import io
import json
import os
import subprocess
import sys
import unittest

import fixtures
from zvimport import fontjson
from zvimport.family import read_family

IMPORTER = os.path.join(fixtures.TOOLS, "import_font.py")


def box(x0, y0, x1, y1):
    return lambda pen: fixtures.rectangle(pen, x0, y0, x1, y1)


def composite(*parts):
    """A drawing of components given as (name, x, y)."""
    def draw(pen):
        for name, x, y in parts:
            pen.addComponent(name, (1, 0, 0, 1, x, y))
    return draw


# A one-point contour: TrueType fonts give it to composites as a first component that draws nothing.
PLACEHOLDER = fixtures.raw_tt_glyph([[(0, 0, True)]])


def composite_pairs(data, master_id):
    """Answers the (left, right) pairs the host takes from the composites of one master: side by
    side on the baseline, components whose glyph has an anchor starting with "_" passed over."""
    glyphs = {g["name"]: g for g in data["glyphs"]}

    def attaches(name):
        layers = [layer for layer in glyphs[name]["layers"] if layer["layerId"] == master_id]
        return bool(layers) and any(a["name"].startswith("_") for a in layers[0]["anchors"])

    pairs = []
    for glyph in data["glyphs"]:
        for layer in glyph["layers"]:
            components = [s for s in layer["shapes"] if "ref" in s]
            if layer["layerId"] != master_id or not components or len(components) != len(layer["shapes"]):
                continue
            previous = None
            for component in components:
                if attaches(component["ref"]):
                    continue
                if component["transform"][5] != 0:
                    previous = None
                    continue
                if previous is not None:
                    pairs.append((previous, component["ref"]))
                previous = component["ref"]
    return pairs


def anchors(data, name, master_id="m0"):
    glyph = next(g for g in data["glyphs"] if g["name"] == name)
    layer = next(layer for layer in glyph["layers"] if layer["layerId"] == master_id)
    return {a["name"]: (a["x"], a["y"]) for a in layer["anchors"]}


class Imported(unittest.TestCase):
    def imported(self, *fonts):
        """Answers the written JSON of a family of the fonts, and what the importer said."""
        paths = [fixtures.saved(self, font) for font in fonts]
        run = subprocess.run([sys.executable, IMPORTER, "-o", "-"] + paths, capture_output=True, text=True,
                             check=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout), run.stderr


class GposAnchors(Imported):
    def test_mark_attachment_lookups_give_marks_and_bases_their_anchors(self):
        glyphs = {
            ".notdef": None, "a": box(50, 0, 450, 500), "f_i": box(50, 0, 750, 700),
            "acutecomb": box(60, 550, 140, 700), "cedillacomb": box(60, -200, 140, 0),
            "aacute": composite(("a", 0, 0), ("acutecomb", 150, 0)),
            "aacutecedilla": composite(("a", 0, 0), ("cedillacomb", 150, 0), ("acutecomb", 150, 0)),
        }
        cmap = {0x61: "a", 0x301: "acutecomb", 0x327: "cedillacomb", 0xE1: "aacute"}
        features = """
        markClass acutecomb <anchor 100 500> @TOP;
        markClass cedillacomb <anchor 100 0> @BOTTOM;
        feature mark {
            pos base a <anchor 250 500> mark @TOP <anchor 250 0> mark @BOTTOM;
            pos ligature f_i <anchor 200 700> mark @TOP ligComponent <anchor 600 700> mark @TOP;
        } mark;
        feature mkmk { pos mark acutecomb <anchor 100 750> mark @TOP; } mkmk;
        """
        data, _ = self.imported(fixtures.tt_font(glyphs, cmap=cmap, features=features))
        self.assertEqual(anchors(data, "a"), {"top": (250, 500), "bottom": (250, 0)})
        self.assertEqual(anchors(data, "acutecomb"), {"_top": (100, 500), "top": (100, 750)})
        self.assertEqual(anchors(data, "cedillacomb"), {"_bottom": (100, 0)})
        self.assertEqual(anchors(data, "f_i"), {"top_1": (200, 700), "top_2": (600, 700)})
        self.assertEqual(composite_pairs(data, "m0"), [])

    def test_anchors_follow_each_master_and_are_written_by_name(self):
        def font(height, weight, style):
            glyphs = {".notdef": None, "a": box(50, 0, 450, 500), "gravecomb": box(60, 550, 140, 700)}
            features = f"""
            markClass gravecomb <anchor 100 {height}> @TOP;
            feature mark {{ pos base a <anchor 250 {height}> mark @TOP; }} mark;
            """
            return fixtures.tt_font(glyphs, cmap={0x61: "a", 0x300: "gravecomb"}, features=features,
                                    weight=weight, style=style)

        data, _ = self.imported(font(500, 300, "Light"), font(520, 700, "Bold"))
        self.assertEqual([anchors(data, "a", m) for m in ("m0", "m1")], [{"top": (250, 500)}, {"top": (250, 520)}])
        glyph = next(g for g in data["glyphs"] if g["name"] == "gravecomb")
        self.assertEqual(glyph["layers"][1]["anchors"], [{"name": "_top", "x": 100, "y": 520}])


class MarksWithoutGpos(Imported):
    def font(self):
        # Without glyph names (a format 3 post table) the unencoded glyphs are called glyph000NN.
        glyphs = {
            ".notdef": None,
            "T": box(0, 0, 600, 700), "dotlessi": box(50, 0, 150, 500), "bar": box(50, -200, 150, 800),
            "quotesingle": box(50, 500, 150, 700), "acute": box(50, 550, 200, 700),
            "commabelow": box(250, -250, 350, -50),  # glyph00006
            "dotabove": box(60, 600, 140, 680),  # glyph00007
            "prime": box(50, 500, 150, 700),  # glyph00008
            "commaaccentcomb": composite(("commabelow", -200, 0)),
            "strokecomb": composite(("bar", -100, 0)),
            "Tacute": composite(("T", 0, 0), ("acute", 200, 0)),
            "Tcommaaccent": composite(("T", 0, 0), ("commabelow", 0, 0)),
            "idot": composite(("dotlessi", 0, 0), ("dotabove", 10, 0)),
            "quotedbl": composite(("quotesingle", 0, 0), ("quotesingle", 200, 0)),
            "primedbl": composite(("prime", 0, 0), ("prime", 200, 0)),
        }
        cmap = {0x54: "T", 0x131: "dotlessi", 0x7C: "bar", 0x27: "quotesingle", 0xB4: "acute",
                0x326: "commaaccentcomb", 0x335: "strokecomb", 0x22: "quotedbl", 0x2033: "primedbl"}
        return fixtures.tt_font(glyphs, cmap=cmap, keep_names=False)

    def test_marks_are_found_by_category_sole_component_and_placement(self):
        data, _ = self.imported(self.font())
        self.assertEqual(
            {name: anchors(data, name) for name in ("acute", "glyph00006", "glyph00007", "glyph00008", "bar",
                                                    "quotesingle", "T", "dotlessi")},
            {"acute": {"_top": (125, 500)}, "glyph00006": {"_bottom": (300, 0)}, "glyph00007": {"_top": (100, 500)},
             "glyph00008": {}, "bar": {}, "quotesingle": {}, "T": {}, "dotlessi": {}})
        # Tcommaaccent's comma is a mark as the only component of U+0326 and as set below T's baseline.
        self.assertEqual(composite_pairs(data, "m0"), [("quotesingle", "quotesingle"), ("glyph00008", "glyph00008")])

    def test_a_mark_set_beside_its_base_or_on_the_baseline_is_no_mark(self):
        glyphs = {".notdef": None, "o": box(50, 0, 450, 500), "high": box(0, 600, 100, 700),
                  "low": box(0, -100, 100, 50),
                  "beside": composite(("o", 0, 0), ("high", 500, 0)), "across": composite(("o", 0, 0), ("low", 200, 0))}
        data, _ = self.imported(fixtures.tt_font(glyphs, cmap={0x6F: "o"}, keep_names=False))
        self.assertEqual(composite_pairs(data, "m0"), [("o", "glyph00002"), ("o", "glyph00003")])


class Placeholders(Imported):
    def test_components_that_draw_nothing_are_left_out_per_master(self):
        def font(placeholder, weight, style):
            glyphs = {".notdef": None, "ph": placeholder, "I": box(50, 0, 150, 700), "J": box(50, -100, 250, 700),
                      "acute": box(50, 550, 200, 700), "period": box(50, 0, 150, 100),
                      "IJ": composite(("ph", 183, 0), ("I", 0, 0), ("J", 300, 0)),
                      "Iacute": composite(("ph", 6, 0), ("I", 0, 0), ("acute", 20, 0)),
                      "ellipsis": composite(("ph", 111, 0), ("period", 0, 0), ("period", 300, 0),
                                            ("period", 600, 0))}
            cmap = {0x49: "I", 0x4A: "J", 0xB4: "acute", 0x2E: "period", 0x132: "IJ", 0xCD: "Iacute", 0x2026: "ellipsis"}
            return fixtures.tt_font(glyphs, cmap=cmap, weight=weight, style=style)

        data, said = self.imported(font(PLACEHOLDER, 300, "Light"), font(box(0, 0, 10, 10), 700, "Bold"))
        iacute = next(g for g in data["glyphs"] if g["name"] == "Iacute")
        self.assertEqual([[s["ref"] for s in layer["shapes"]] for layer in iacute["layers"]],
                         [["I", "acute"], ["ph", "I", "acute"]])
        self.assertEqual(said, "import_font: note: 'ph' draws nothing in Light; left out as a component of 3 glyphs\n")
        side_by_side = [("I", "J"), ("period", "period"), ("period", "period")]
        self.assertEqual(composite_pairs(data, "m0"), side_by_side)
        self.assertEqual(composite_pairs(data, "m1"), [("ph", "I")] + side_by_side[:1] + [("ph", "I")]
                         + [("ph", "period")] + side_by_side[1:])

    def test_the_model_keeps_widths_and_the_other_components(self):
        glyphs = {".notdef": None, "ph": PLACEHOLDER, "I": box(50, 0, 150, 700),
                  "II": composite(("ph", 5, 0), ("I", 0, 0), ("I", 200, 0))}
        path = fixtures.saved(self, fixtures.tt_font(glyphs, cmap={0x49: "I"}, widths={"II": 400}))
        with contextlib.redirect_stderr(io.StringIO()):
            font = read_family([path])
        layer = next(g for g in font.glyphs if g.name == "II").layers[0]
        self.assertEqual((layer.width, [(c.base, c.x) for c in layer.components]), (400, [("I", 0), ("I", 200)]))
        self.assertEqual(json.loads(fontjson.dumps(font))["glyphs"][2]["layers"][0]["anchors"], [])


if __name__ == "__main__":
    unittest.main()
