"""Anchors and components as a font editor holds them after opening a compiled font.

In a font editor a mark carries an anchor whose name starts with `_` (`_top`, `_bottom`); a
composite that uses it places it on the component before it, and tools that look for glyphs a
composite sets side by side (I and J in IJ, the periods of the ellipsis) pass such components
over. A compiled font keeps no anchors, so they are rebuilt per master:

- from the GPOS mark attachment lookups (mark-to-base, mark-to-ligature, mark-to-mark) when the
  font has them: the attaching marks get `_top`, `_bottom`..., the glyphs they attach to `top`,
  `bottom`... (on ligatures `top_1`, `top_2`... per ligature component), named by where the
  attachment class's anchors lie: above half the x-height is the top;
- otherwise, for glyphs GPOS makes no mark of: a glyph is a mark when its category says so; a glyph
  of no known category (the unnamed glyphs of a font without glyph names) also when it is the only
  component of a mark, or when a composite sets it over the component before it with its ink
  wholly above the x-height or wholly below the baseline. (A bar or dash that draws a stroke
  overlay, a quote set high, stay what their category says.) Such a mark gets one anchor at the
  middle of its ink, on the x-height (`_top`) or on the baseline (`_bottom`).

TrueType fonts often give every composite a first component that draws nothing (a one-point
placeholder). It changes no outline, width or kerning, and a font editor shows nothing of it, so
components of glyphs that draw nothing in a master are left out of that master's composites.
"""

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen

from .kerning import EXTENSION_TYPE, unwrap_lookup_subtables
from .model import CURVE, LINE, OFFCURVE, QCURVE, Anchor

MARK_TO_BASE, MARK_TO_LIGATURE, MARK_TO_MARK = 4, 5, 6


def _draw_path(path, pen):
    last = path.nodes[-1]
    pen.moveTo((last.x, last.y))
    controls = []
    for node in path.nodes:
        point = (node.x, node.y)
        if node.kind == OFFCURVE:
            controls.append(point)
        elif node.kind == QCURVE:
            pen.qCurveTo(*controls, point)
            controls = []
        elif node.kind == CURVE:
            pen.curveTo(*controls, point)
            controls = []
        elif node.kind == LINE:
            pen.lineTo(point)
    pen.closePath() if path.closed else pen.endPath()


class Outlines:
    """The ink of the glyphs of one master, components resolved, as the imported layers hold it."""

    def __init__(self, glyphs, master):
        self.glyphs = glyphs  # name -> Glyph
        self.master = master
        self._bounds = {}
        self._empty = {}

    def layer(self, name):
        glyph = self.glyphs.get(name)
        return glyph.layers.get(self.master) if glyph is not None else None

    def draw(self, name, pen, seen=()):
        layer = self.layer(name)
        if layer is None or name in seen:
            return
        for path in layer.paths:
            _draw_path(path, pen)
        for component in layer.components:
            xx, xy, yx, yy = component.transform or (1, 0, 0, 1)
            self.draw(component.base, TransformPen(pen, (xx, xy, yx, yy, component.x, component.y)),
                      seen + (name,))

    def bounds(self, name):
        """Answers (xMin, yMin, xMax, yMax) of the glyph's ink, or None when it draws nothing."""
        if name not in self._bounds:
            pen = BoundsPen(None)
            self.draw(name, pen)
            self._bounds[name] = pen.bounds
        return self._bounds[name]

    def component_bounds(self, component):
        """Answers the bounds of a component's ink where its composite places it."""
        pen = BoundsPen(None)
        xx, xy, yx, yy = component.transform or (1, 0, 0, 1)
        self.draw(component.base, TransformPen(pen, (xx, xy, yx, yy, component.x, component.y)))
        return pen.bounds

    def draws_nothing(self, name, seen=()):
        """Answers whether the glyph has no outline in this master, through its components; a glyph
        the master lacks is not said to draw nothing."""
        if name in self._empty:
            return self._empty[name]
        layer = self.layer(name)
        if layer is None or name in seen:
            return False
        empty = not layer.paths and all(self.draws_nothing(c.base, seen + (name,)) for c in layer.components)
        self._empty[name] = empty
        return empty


def drop_placeholder_components(glyphs, masters):
    """Leaves out components of glyphs that draw nothing in the master of the layer; answers
    {base name: ([glyph names], {master indices})} of what was left out."""
    dropped = {}
    for m in range(masters):
        ink = Outlines(glyphs, m)
        for name, glyph in glyphs.items():
            layer = glyph.layers.get(m)
            if layer is None or not layer.components:
                continue
            kept = []
            for component in layer.components:
                if not ink.draws_nothing(component.base):
                    kept.append(component)
                    continue
                users, where = dropped.setdefault(component.base, ([], set()))
                if name not in users:
                    users.append(name)
                where.add(m)
            layer.components = kept
    return dropped


def _place(y, x_height):
    return "top" if y > x_height / 2 else "bottom"


def _class_names(ys_by_class, x_height):
    """Answers the anchor name of each attachment class of one subtable from its anchors' heights;
    a second class on the same side is numbered (`top2`)."""
    names, taken = [], {}
    for ys in ys_by_class:
        place = _place(sum(ys) / len(ys), x_height) if ys else "top"
        taken[place] = taken.get(place, 0) + 1
        names.append(place if taken[place] == 1 else f"{place}{taken[place]}")
    return names


def _xy(anchor):
    return anchor.XCoordinate, anchor.YCoordinate


def _gpos_attachment_subtables(font):
    if "GPOS" not in font or font["GPOS"].table.LookupList is None:
        return []
    found = []
    for lookup in font["GPOS"].table.LookupList.Lookup:
        kind, subtables = unwrap_lookup_subtables(lookup, EXTENSION_TYPE)
        if kind in (MARK_TO_BASE, MARK_TO_LIGATURE, MARK_TO_MARK):
            found.extend((kind, s) for s in subtables)
    return found


def gpos_anchors(font, x_height):
    """Answers {glyph name: {anchor name: (x, y)}} from the font's mark attachment lookups, or None
    when it has none. The first lookup to give a glyph an anchor of a name decides its place."""
    subtables = _gpos_attachment_subtables(font)
    if not subtables:
        return None
    anchors = {}

    def put(glyph, name, anchor):
        if anchor is not None:
            anchors.setdefault(glyph, {}).setdefault(name, _xy(anchor))

    for kind, subtable in subtables:
        if kind == MARK_TO_MARK:
            marks, mark_array = subtable.Mark1Coverage.glyphs, subtable.Mark1Array
            bases = subtable.Mark2Coverage.glyphs
            base_anchors = [[r.Mark2Anchor] for r in subtable.Mark2Array.Mark2Record]
        elif kind == MARK_TO_BASE:
            marks, mark_array = subtable.MarkCoverage.glyphs, subtable.MarkArray
            bases = subtable.BaseCoverage.glyphs
            base_anchors = [[r.BaseAnchor] for r in subtable.BaseArray.BaseRecord]
        else:
            marks, mark_array = subtable.MarkCoverage.glyphs, subtable.MarkArray
            bases = subtable.LigatureCoverage.glyphs
            base_anchors = [[c.LigatureAnchor for c in attach.ComponentRecord]
                            for attach in subtable.LigatureArray.LigatureAttach]
        ys = [[] for _ in range(subtable.ClassCount)]
        for record in mark_array.MarkRecord:
            if record.Class < subtable.ClassCount and record.MarkAnchor is not None:
                ys[record.Class].append(record.MarkAnchor.YCoordinate)
        for per_component in base_anchors:
            for row in per_component:
                for c, anchor in enumerate(row[: subtable.ClassCount]):
                    if anchor is not None:
                        ys[c].append(anchor.YCoordinate)
        names = _class_names(ys, x_height)
        for mark, record in zip(marks, mark_array.MarkRecord):
            if record.Class < subtable.ClassCount:
                put(mark, "_" + names[record.Class], record.MarkAnchor)
        for base, per_component in zip(bases, base_anchors):
            for k, row in enumerate(per_component):
                suffix = f"_{k + 1}" if kind == MARK_TO_LIGATURE else ""
                for c, anchor in enumerate(row[: subtable.ClassCount]):
                    put(base, names[c] + suffix, anchor)
    return anchors


def _sits_over(mark, base):
    """Whether the middle of the mark's ink lies over the ink of the component before it."""
    middle = (mark[0] + mark[2]) / 2
    return base[0] <= middle <= base[2]


def fallback_marks(glyphs, master, x_height, candidates):
    """Answers {glyph name: ("top" or "bottom", ink bounds)} of the marks among `candidates` (names)
    in one master, found without GPOS."""
    ink = Outlines(glyphs, master)
    marks = {}

    def by_own_ink(name):
        bounds = ink.bounds(name)
        return _place((bounds[1] + bounds[3]) / 2, x_height)

    def unknown(name):
        return name in candidates and name not in marks and glyphs[name].info.category is None

    for name in candidates:
        if glyphs[name].info.category == "Mark" and ink.bounds(name) is not None:
            marks[name] = by_own_ink(name)
    # The only component of a mark draws the mark (repeatedly: it may itself be such a composite).
    changed = True
    while changed:
        changed = False
        for name in list(marks):
            layer = glyphs[name].layers.get(master)
            if layer is None or layer.paths or len(layer.components) != 1:
                continue
            base = layer.components[0].base
            if unknown(base) and ink.bounds(base) is not None:
                marks[base] = by_own_ink(base)
                changed = True
    for glyph in glyphs.values():
        layer = glyph.layers.get(master)
        if layer is None:
            continue
        for before, component in zip(layer.components, layer.components[1:]):
            if not unknown(component.base):
                continue
            placed, under = ink.component_bounds(component), ink.component_bounds(before)
            if placed is None or under is None or not _sits_over(placed, under):
                continue
            if placed[1] >= x_height:
                marks[component.base] = "top"
            elif placed[3] <= 0:
                marks[component.base] = "bottom"
    return {name: (place, ink.bounds(name)) for name, place in marks.items()}


def set_anchors(glyphs, font, master, x_height):
    """Gives the layers of one master (`font` is its file) their anchors; `glyphs` maps the file's
    glyph names to the glyphs."""
    from_gpos = gpos_anchors(font, x_height) or {}
    for name, named in from_gpos.items():
        layer = glyphs[name].layers.get(master) if name in glyphs else None
        if layer is not None:
            layer.anchors = [Anchor(a, x, y) for a, (x, y) in sorted(named.items())]
    candidates = {n for n in glyphs if not any(a.startswith("_") for a in from_gpos.get(n, {}))}
    for name, (place, (x0, _, x1, _)) in fallback_marks(glyphs, master, x_height, candidates).items():
        layer = glyphs[name].layers[master]
        y = x_height if place == "top" else 0
        layer.anchors = sorted(layer.anchors + [Anchor("_" + place, round((x0 + x1) / 2), y)], key=lambda a: a.name)
