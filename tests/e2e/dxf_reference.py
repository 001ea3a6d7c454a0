#!/usr/bin/python3
"""Measures dxf-view's picture of a drawing against ezdxf's reading of it.

Usage: dxf_reference.py DXF PNG [DXF PNG ...]

For each drawing, ezdxf (an independent DXF library, used here only as the
reference) gives what should be drawn: blocks placed, arrays of inserts,
dimensions and leaders unfolded, curves flattened to well under a pixel,
layers switched off or frozen left out. That geometry is mapped to the
800x600 window the way dxf-view maps it, and compared with the snapshot PNG
dxf-view wrote:

- coverage: of the window pixels the reference passes through, the share
  that have a drawn (non-black) pixel within 2 pixels;
- precision: of the drawn pixels, the share within 2 pixels of the reference
  or inside a filled area. Only for drawings without texts, whose glyphs have
  no reference.

Prints one line a drawing: name, coverage %, precision % (or -), reference
pixels, reference pixels outside the window (left out of coverage), and the
kinds of entity that have no reference here (IMAGE, MLINE, ...). A drawing
that ezdxf cannot read, or in which it finds no geometry, gets a line that
says so instead. Exit status 0 unless the arguments are wrong.

With DXF_REFERENCE_PICTURES=FOLDER it also writes, for each drawing, a PNG
of the comparison there: the reference in red where nothing is drawn near
it and in green where something is, the drawn pixels far from it in white,
the others in grey.
"""
import logging
import math
import os
import re
import struct
import sys
import zlib

import ezdxf
from ezdxf import recover
from ezdxf.disassemble import CurvePrimitive, make_primitive
from ezdxf.entities import Insert
from ezdxf.math import BoundingBox, Vec3
from ezdxf.path import from_hatch, make_path
from ezdxf.protocols import virtual_entities

WIDTH, HEIGHT = 800, 600
MAX_X, MAX_Y = WIDTH - 1, HEIGHT - 1
NEAR = 2  # pixels of tolerance either way
FULL_ROW = (1 << WIDTH) - 1
TEXTS = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF"}
# Curves are flattened to this share of their own size: at most a fraction of
# a pixel even for a curve as large as the whole drawing.
FLATNESS = 2.5e-4
MAX_NESTING = 16  # a block that inserts itself must not loop for ever


def read_png_rows(path):
    """The PNG's non-black pixels, one int a row with bit x for column x."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (width, height, depth, colour, interlace) != (WIDTH, HEIGHT, 8, 2, 0):
                raise ValueError("not an 800x600 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(idat))
    stride = WIDTH * 3
    prior = bytearray(stride)
    zero = bytes(stride)
    rows = []
    for y in range(HEIGHT):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 0 or (line == zero and prior == zero):
            pass
        elif kind == 1:  # Sub
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 255
        elif kind == 2:  # Up
            for i in range(stride):
                line[i] = (line[i] + prior[i]) & 255
        elif kind == 3:  # Average
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 255
        elif kind == 4:  # Paeth
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b = prior[i]
                c = prior[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        else:
            raise ValueError("bad PNG filter")
        mask = 0
        for run in re.finditer(rb"[^\x00]+", line):
            first, last = run.start() // 3, (run.end() - 1) // 3
            mask |= ((1 << (last - first + 1)) - 1) << first
        rows.append(mask)
        prior = line
    return rows


def visible_entities(doc):
    """The modelspace's entities with blocks, dimensions and leaders unfolded,
    less those on layers switched off or frozen. An entity of a block on
    layer 0 takes the layer of the insert that places it, and an insert on a
    hidden layer hides its whole block."""
    hidden = {layer.dxf.name.lower() for layer in doc.layers
              if layer.is_off() or layer.is_frozen()}

    def walk(entities, inherited, depth):
        for entity in entities:
            layer = entity.dxf.get("layer", "0")
            if layer == "0" and inherited is not None:
                layer = inherited
            if layer.lower() in hidden:
                continue
            if isinstance(entity, Insert):
                if depth >= MAX_NESTING:
                    continue
                for one in (entity.multi_insert() if entity.mcount > 1 else [entity]):
                    yield from walk([a for a in one.attribs if not a.is_invisible],
                                    layer, depth + 1)
                    try:
                        parts = list(one.virtual_entities())
                    except ezdxf.DXFError:  # a missing block
                        continue
                    yield from walk(parts, layer, depth + 1)
            elif entity.dxftype() in ("DIMENSION", "LEADER"):
                yield from walk(virtual_entities(entity), layer, depth + 1)
            else:
                yield entity

    return walk(doc.modelspace(), None, 0)


class Reference:
    """What should be drawn, in drawing units (x and y; z is left out)."""

    def __init__(self):
        self.lines = []  # polylines, lists of (x, y)
        self.points = []  # single points
        self.fills = []  # filled areas: lists of closed rings
        self.text_points = []  # insertion points of texts: bounds only
        self.left_out = set()  # entity types without a reference

    def add_line(self, points):
        if len(points) > 1:
            self.lines.append(points)
        elif points:
            self.points.append(points[0])

    def add_path(self, path, closed=False):
        rings = []
        for sub in path.sub_paths() if path.has_sub_paths else [path]:
            box = BoundingBox(sub.control_vertices())
            size = max(box.size.x, box.size.y) if box.has_data else 0.0
            ring = [(v.x, v.y) for v in sub.flattening(max(size * FLATNESS, 1e-9))]
            if closed and ring and ring[0] != ring[-1]:
                ring.append(ring[0])
            self.add_line(ring)
            if len(ring) > 1:
                rings.append(ring)
        return rings

    def add(self, entity):
        kind = entity.dxftype()
        if kind in TEXTS:
            where = entity.dxf.insert
            if kind != "MTEXT":
                where = entity.ocs().to_wcs(where)
            self.text_points.append((where.x, where.y))
        elif kind == "POINT":
            self.points.append((entity.dxf.location.x, entity.dxf.location.y))
        elif kind == "3DFACE":
            # Edges flagged invisible are not drawn.
            corners = [entity.dxf.get(f"vtx{i}", Vec3()) for i in range(4)]
            for i in range(4):
                if not entity.is_invisible_edge(i):
                    a, b = corners[i], corners[(i + 1) % 4]
                    self.add_line([(a.x, a.y), (b.x, b.y)])
        elif kind in ("SOLID", "TRACE"):
            self.fills.append(self.add_path(make_path(entity), closed=True))
        elif kind in ("HATCH", "MPOLYGON"):
            # A solid fill shows its area; a pattern fill counts by its
            # boundary, its pattern lines lying inside it.
            rings = []
            for path in from_hatch(entity):
                rings += self.add_path(path, closed=True)
            self.fills.append(rings)
        elif kind == "POLYLINE" and entity.is_poly_face_mesh:
            # Face records name their corners by number from 1; a negative
            # number hides the edge that starts at that corner.
            corners = [v.dxf.location for v in entity.vertices if v.is_poly_face_mesh_vertex]
            for face in (v for v in entity.vertices if v.is_face_record):
                numbers = [n for n in (face.dxf.get(f"vtx{i}", 0) for i in range(4)) if n]
                for n, m in zip(numbers, numbers[1:] + numbers[:1]):
                    if 0 < n <= len(corners) and 0 < abs(m) <= len(corners):
                        a, b = corners[n - 1], corners[abs(m) - 1]
                        self.add_line([(a.x, a.y), (b.x, b.y)])
        elif kind == "LWPOLYLINE" or (kind == "POLYLINE" and not entity.is_polygon_mesh):
            # The centre line, also of a polyline with a width.
            self.add_path(make_path(entity), closed=entity.is_closed)
        else:
            primitive = make_primitive(entity)
            if primitive.mesh is not None:
                for face in primitive.mesh.faces_as_vertices():
                    if face:
                        self.add_line([(v.x, v.y) for v in face] + [(face[0].x, face[0].y)])
            elif kind in ("ARC", "CIRCLE") and entity.dxf.radius == 0:
                # Nothing to flatten, but it still passes through its centre.
                centre = entity.ocs().to_wcs(entity.dxf.center)
                self.points.append((centre.x, centre.y))
            elif isinstance(primitive, CurvePrimitive):
                if kind == "ELLIPSE":
                    # A whole ellipse whose end was written rounded (0 to
                    # 6.28318530718) comes out of a block as a sliver.
                    span = (entity.dxf.end_param - entity.dxf.start_param) % math.tau
                    if span < 1e-9 or span > math.tau - 1e-9:
                        entity.dxf.start_param, entity.dxf.end_param = 0.0, math.tau
                box = primitive.bbox(fast=True)
                size = max(box.size.x, box.size.y) if box.has_data else 0.0
                primitive.max_flattening_distance = max(size * FLATNESS, 1e-9)
                self.add_line([(v.x, v.y) for v in primitive.vertices()])
            elif primitive.path is not None and kind not in ("IMAGE", "WIPEOUT", "VIEWPORT"):
                self.add_path(primitive.path)
            else:
                self.left_out.add(kind)

    def has_geometry(self):
        return bool(self.lines or self.points)


def header_extents(doc):
    """$EXTMIN and $EXTMAX as (min x, min y, max x, max y), or None when
    either is missing or they do not make a box of positive size."""
    if "$EXTMIN" not in doc.header or "$EXTMAX" not in doc.header:
        return None
    try:
        low, high = Vec3(doc.header["$EXTMIN"]), Vec3(doc.header["$EXTMAX"])
    except (TypeError, ValueError):
        return None
    box = (low.x, low.y, high.x, high.y)
    if not all(math.isfinite(v) for v in box) or high.x <= low.x or high.y <= low.y:
        return None
    return box


def make_mapping(own, extents):
    """dxf-view's mapping of drawing units to window pixels: the header
    extents when the drawing lies within them widened by half their size on
    every side, else the drawing's own bounds; one scale for x and y, the
    drawing centred."""
    bounds = own
    if extents:
        w, h = extents[2] - extents[0], extents[3] - extents[1]
        if (own[0] >= extents[0] - w / 2 and own[2] <= extents[2] + w / 2
                and own[1] >= extents[1] - h / 2 and own[3] <= extents[3] + h / 2):
            bounds = extents
    min_x, min_y = bounds[0], bounds[1]
    size_x, size_y = bounds[2] - bounds[0], bounds[3] - bounds[1]
    if size_x > 0 and size_y > 0:
        s = min(MAX_X / size_x, MAX_Y / size_y)
    elif size_x > 0:
        s = MAX_X / size_x
    elif size_y > 0:
        s = MAX_Y / size_y
    else:
        s = 1.0  # a single point: the formulas below put it in the middle
    off_x, off_y = (MAX_X - s * size_x) / 2, (MAX_Y - s * size_y) / 2

    def to_pixel(p):
        return (round(s * (p[0] - min_x) + off_x), MAX_Y - round(s * (p[1] - min_y) + off_y))

    return to_pixel


def dilate(rows, r=NEAR):
    wide = []
    for m in rows:
        v = m
        for k in range(1, r + 1):
            v |= (m << k) | (m >> k)
        wide.append(v & FULL_ROW)
    return [_or(wide[max(0, y - r):y + r + 1]) for y in range(HEIGHT)]


def _or(rows):
    v = 0
    for m in rows:
        v |= m
    return v


def rasterise(reference, to_pixel):
    """Row masks of the pixels the reference passes through, the set of
    those outside the window, and row masks of the filled areas."""
    rows = [0] * HEIGHT
    outside = set()

    def plot(x, y):
        if 0 <= x <= MAX_X and 0 <= y <= MAX_Y:
            rows[y] |= 1 << x
        else:
            outside.add((x, y))

    for line in reference.lines:
        pixels = [to_pixel(p) for p in line]
        x0, y0 = pixels[0]
        plot(x0, y0)
        for x1, y1 in pixels[1:]:
            dx, dy = x1 - x0, y1 - y0
            n = max(abs(dx), abs(dy))
            for i in range(1, n + 1):
                plot(x0 + round(dx * i / n), y0 + round(dy * i / n))
            x0, y0 = x1, y1
    for p in reference.points:
        plot(*to_pixel(p))

    filled = [0] * HEIGHT
    for rings in reference.fills:
        edges = []
        for ring in rings:
            pixels = [to_pixel(p) for p in ring]
            edges += zip(pixels, pixels[1:] + pixels[:1])
        if not edges:
            continue
        low = max(0, min(min(a[1], b[1]) for a, b in edges))
        high = min(MAX_Y, max(max(a[1], b[1]) for a, b in edges))
        for y in range(low, high + 1):
            # Even-odd rule at the pixel row's centre line.
            xs = sorted(a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
                        for a, b in edges if (a[1] <= y) != (b[1] <= y))
            for left, right in zip(xs[::2], xs[1::2]):
                first, last = max(0, math.ceil(left)), min(MAX_X, math.floor(right))
                if first <= last:
                    filled[y] |= ((1 << (last - first + 1)) - 1) << first
    return rows, outside, filled


def count(rows):
    return sum(m.bit_count() for m in rows)


def write_comparison(path, ref, drawn, near_drawn, near_ref):
    """A PNG that shows where the picture and the reference differ (see above)."""
    lines = []
    for y in range(HEIGHT):
        line = bytearray(b"\x00")
        r, d, nd, nr = ref[y], drawn[y], near_drawn[y], near_ref[y]
        for x in range(WIDTH):
            bit = 1 << x
            if r & bit:
                line += b"\x00\xff\x00" if nd & bit else b"\xff\x00\x00"
            elif d & bit:
                line += b"\x60\x60\x60" if nr & bit else b"\xff\xff\xff"
            else:
                line += b"\x00\x00\x00"
        lines.append(bytes(line))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(lines)))
                + chunk(b"IEND", b""))


def measure(dxf_path, png_path):
    try:
        doc, _ = recover.readfile(dxf_path)
    except (IOError, ezdxf.DXFError) as error:
        return f"unreadable by ezdxf ({error})"
    reference = Reference()
    for entity in visible_entities(doc):
        try:
            reference.add(entity)
        except (ArithmeticError, ValueError):  # degenerate geometry
            reference.left_out.add(entity.dxftype())
    if not reference.has_geometry():
        return "no geometry"
    xs, ys = [], []
    for line in reference.lines:
        xs += [p[0] for p in line]
        ys += [p[1] for p in line]
    for p in reference.points + reference.text_points:
        xs.append(p[0])
        ys.append(p[1])
    own = (min(xs), min(ys), max(xs), max(ys))
    to_pixel = make_mapping(own, header_extents(doc))
    ref, outside, filled = rasterise(reference, to_pixel)
    drawn = read_png_rows(png_path)

    near_drawn = dilate(drawn)
    samples = count(ref)
    covered = sum((r & d).bit_count() for r, d in zip(ref, near_drawn))
    coverage = f"{100 * covered / samples:.1f}" if samples else "-"
    precision = "-"
    drawn_count = count(drawn)
    near_ref = [r | f for r, f in zip(dilate(ref), filled)]
    if not reference.text_points and drawn_count:
        hits = sum((d & r).bit_count() for d, r in zip(drawn, near_ref))
        precision = f"{100 * hits / drawn_count:.1f}"
    folder = os.environ.get("DXF_REFERENCE_PICTURES")
    if folder:
        name = dxf_path.lstrip("./").replace("/", "_") + ".png"
        write_comparison(os.path.join(folder, name), ref, drawn, near_drawn, near_ref)
    result = f"{coverage:>6} {precision:>6} {samples:8d} {len(outside):7d}"
    if reference.left_out:
        result += " (left out: " + " ".join(sorted(reference.left_out)) + ")"
    return result


def main(args):
    # Its notes on what it mended while reading are of no use here.
    logging.getLogger("ezdxf").setLevel(logging.ERROR)
    if not args or len(args) % 2:
        sys.exit(__doc__)
    for dxf_path, png_path in zip(args[::2], args[1::2]):
        try:
            result = measure(dxf_path, png_path)
        except Exception as error:  # one bad drawing must not hide the others
            result = f"failed: {error!r}"
        print(f"{dxf_path} {result}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
