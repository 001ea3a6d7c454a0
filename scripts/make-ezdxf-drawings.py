#!/usr/bin/python3
"""Writes drawings with the writer of the DXF library ezdxf (Debian's
python3-ezdxf), one file for each kind of thing a real drawing holds that is
more than lines: blocks nested and in arrays, curves, hatches, dimensions,
texts, entities in their own axes, hidden layers, meshes, and the header
extents that writers leave out or fill with placeholders.

Usage: make-ezdxf-drawings.py FOLDER
"""
import math
import os
import sys

import ezdxf


def new_drawing():
    doc = ezdxf.new("R2010", setup=True)
    return doc, doc.modelspace()


def blocks(path):
    """A block of a square and a circle, placed scaled, turned, mirrored and
    in an array, inside a second block placed again: three levels."""
    doc, msp = new_drawing()
    part = doc.blocks.new("PART", base_point=(5, 5))
    part.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    part.add_circle((5, 5), 3)
    part.add_arc((5, 5), 4, 0, 90)
    group = doc.blocks.new("GROUP")
    group.add_blockref("PART", (0, 0))
    group.add_blockref("PART", (20, 0), dxfattribs={"rotation": 30, "xscale": 1.5})
    group.add_line((0, -10), (40, -10))
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("GROUP", (0, 0), dxfattribs={"yscale": 0.5})
    outer.add_blockref("GROUP", (0, 30), dxfattribs={"xscale": -1, "rotation": 10})
    msp.add_blockref("OUTER", (100, 100))
    msp.add_blockref("OUTER", (200, 50), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
    grid = msp.add_blockref("PART", (0, 200))
    grid.grid(size=(3, 4), spacing=(15, 20))
    grid.dxf.rotation = 15
    doc.saveas(path)


def curves(path):
    """Ellipses and elliptic arcs, splines of control points (open, rational,
    of degree 2), a spline through fit points only, and arcs of circles."""
    doc, msp = new_drawing()
    msp.add_ellipse((0, 0), major_axis=(50, 20), ratio=0.4)
    msp.add_ellipse((120, 0), major_axis=(0, 40), ratio=0.5, start_param=0.5, end_param=4)
    msp.add_open_spline([(0, 80), (30, 140), (60, 60), (90, 130), (130, 90)], degree=3)
    msp.add_open_spline([(150, 80), (170, 140), (200, 60), (230, 120)], degree=2)
    weights = [1, math.sqrt(0.5), 1, math.sqrt(0.5), 1, math.sqrt(0.5), 1, math.sqrt(0.5), 1]
    square = [(300, 0), (340, 0), (340, 40), (300, 40), (260, 40), (260, 0), (260, -40),
              (300, -40), (340, -40)]
    msp.add_rational_spline(square[:9], weights, degree=2)
    spline = msp.add_spline([(0, 200), (40, 260), (80, 210), (120, 280), (170, 220)])
    spline.dxf.degree = 3
    msp.add_arc((250, 220), 30, 200, 20)
    msp.add_arc((250, 220), 20, -90, 90)
    doc.saveas(path)


def hatches(path):
    """A solid hatch with an island, a pattern hatch of lines and an arc, a
    hatch bounded by an elliptic arc and a spline, and a polyline path with
    bulges."""
    doc, msp = new_drawing()
    solid = msp.add_hatch(color=2)
    solid.paths.add_polyline_path([(0, 0), (100, 0), (100, 80), (0, 80)], is_closed=True,
                                  flags=1)
    solid.paths.add_polyline_path([(30, 20), (70, 20), (70, 60), (30, 60)], is_closed=True,
                                  flags=16)
    pattern = msp.add_hatch(color=3)
    pattern.set_pattern_fill("ANSI31", scale=2)
    edges = pattern.paths.add_edge_path(flags=1)
    edges.add_line((150, 0), (250, 0))
    edges.add_arc((250, 40), 40, -90, 90)
    edges.add_line((250, 80), (150, 80))
    edges.add_line((150, 80), (150, 0))
    curved = msp.add_hatch(color=4)
    curved.set_pattern_fill("ANSI37", scale=3)
    rim = curved.paths.add_edge_path(flags=1)
    rim.add_ellipse((50, 200), major_axis=(50, 0), ratio=0.5, start_angle=0, end_angle=180)
    rim.add_spline(fit_points=[(0, 200), (30, 150), (70, 170), (100, 200)],
                    control_points=[(0, 200), (20, 150), (80, 140), (100, 200)],
                    knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
    bulged = msp.add_hatch(color=5)
    bulged.paths.add_polyline_path([(200, 150, 0.5), (300, 150, 0), (300, 250, -0.4),
                                    (200, 250, 0)], is_closed=True, flags=1)
    doc.saveas(path)


def dimensions(path):
    """Dimensions of every common kind, drawn by their blocks, and a leader."""
    doc, msp = new_drawing()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    msp.add_linear_dim(base=(50, -20), p1=(0, 0), p2=(100, 0)).render()
    msp.add_linear_dim(base=(130, 30), p1=(100, 0), p2=(100, 60), angle=90).render()
    msp.add_aligned_dim(p1=(0, 60), p2=(100, 0), distance=15).render()
    msp.add_circle((200, 30), 25)
    msp.add_radius_dim(center=(200, 30), radius=25, angle=45).render()
    msp.add_diameter_dim(center=(200, 30), radius=25, angle=135).render()
    msp.add_leader([(150, 100), (180, 120), (220, 120)])
    doc.saveas(path)


def texts(path):
    """Texts at every alignment and MTEXT with formatting codes, beside a
    frame of lines."""
    doc, msp = new_drawing()
    msp.add_lwpolyline([(0, 0), (200, 0), (200, 150), (0, 150)], close=True)
    for row, align in enumerate(["LEFT", "CENTER", "RIGHT", "MIDDLE_CENTER", "TOP_LEFT",
                                 "BOTTOM_RIGHT", "MIDDLE"]):
        text = msp.add_text("Text %s %%%%c25" % align, dxfattribs={"height": 4})
        text.set_pos((100, 140 - 18 * row), align=align)
        msp.add_line((95, 140 - 18 * row), (105, 140 - 18 * row))
    msp.add_mtext("\\A1;First line\\PSecond {\\fArial|b1;bold} \\S1/2; line\\P\\H2x;Third",
                  dxfattribs={"char_height": 3, "insert": (10, 30), "attachment_point": 7})
    doc.saveas(path)


def own_axes(path):
    """Entities whose normal points down: mirrored arcs and circles, a light
    polyline and a block reference, as CAD programs mirror drawings."""
    doc, msp = new_drawing()
    down = {"extrusion": (0, 0, -1)}
    msp.add_arc((50, 50), 30, 0, 90, dxfattribs=down)
    msp.add_arc((50, 50), 20, 0, 90)
    msp.add_circle((-100, 20), 10, dxfattribs=down)
    msp.add_lwpolyline([(0, 0), (40, 0), (40, 30)], dxfattribs=down)
    mark = doc.blocks.new("MARK")
    mark.add_line((0, 0), (20, 10))
    mark.add_arc((0, 0), 10, 0, 60)
    msp.add_blockref("MARK", (10, 100), dxfattribs=down)
    msp.add_blockref("MARK", (10, 100))
    tilted = {"extrusion": (0.3, 0.2, 0.9)}
    msp.add_circle((200, 50), 25, dxfattribs=tilted)
    doc.saveas(path)


def hidden_layers(path):
    """Entities on a layer switched off and on a frozen one, which no CAD
    program shows, beside visible ones."""
    doc, msp = new_drawing()
    doc.layers.add("OFF").off()
    doc.layers.add("FROZEN").freeze()
    doc.layers.add("SHOWN")
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "SHOWN"})
    msp.add_circle((50, 50), 40, dxfattribs={"layer": "SHOWN"})
    msp.add_line((0, 0), (100, 100), dxfattribs={"layer": "OFF"})
    msp.add_circle((50, 50), 20, dxfattribs={"layer": "FROZEN"})
    block = doc.blocks.new("LAYERED")
    block.add_line((0, 0), (10, 10), dxfattribs={"layer": "0"})
    block.add_line((0, 10), (10, 0), dxfattribs={"layer": "OFF"})
    msp.add_blockref("LAYERED", (20, 20), dxfattribs={"layer": "SHOWN"})
    msp.add_blockref("LAYERED", (60, 20), dxfattribs={"layer": "FROZEN"})
    doc.saveas(path)


def meshes(path):
    """A polyface mesh with a hidden edge, a polygon mesh closed one way,
    and polylines with bulges both ways."""
    doc, msp = new_drawing()
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (40, 0, 0), (40, 40, 0), (0, 40, 0)])
    face.append_face([(40, 0, 0), (80, 0, 10), (80, 40, 10), (40, 40, 0)])
    face.append_face([(0, 40, 0), (40, 40, 0), (20, 70, 0)])
    mesh = msp.add_polymesh(size=(4, 5))
    mesh.close(m_close=False, n_close=True)
    for m in range(4):
        for n in range(5):
            mesh.set_mesh_vertex((m, n), (120 + 15 * m, 10 * n + 3 * m, m * n))
    msp.add_lwpolyline([(0, 100, 0, 0, 1), (50, 100, 0, 0, -0.5), (100, 100, 0, 0, 0),
                        (100, 150, 0, 0, 0.3)], format="xyseb", close=True)
    msp.add_polyline2d([(150, 100), (200, 100), (200, 150)], format="xy").close(True)
    line = msp.add_polyline2d([(250, 100, 0, 0, 0.6), (300, 120, 0, 0, -1), (300, 160, 0, 0, 0)],
                              format="xyseb")
    line.close(False)
    doc.saveas(path)


def extents(path, kind):
    """The same small drawing with the header extents of each kind: the
    placeholders a new drawing gets, stale ones far off, and right ones."""
    doc, msp = new_drawing()
    msp.add_lwpolyline([(10, 10), (60, 10), (60, 40), (10, 40)], close=True)
    msp.add_circle((35, 25), 10)
    if kind == "stale":
        doc.header["$EXTMIN"] = (-5000, -5000, 0)
        doc.header["$EXTMAX"] = (9000, 9000, 0)
    elif kind == "right":
        doc.header["$EXTMIN"] = (0, 0, 0)
        doc.header["$EXTMAX"] = (80, 50, 0)
    doc.saveas(path)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, write in [("blocks", blocks), ("curves", curves), ("hatches", hatches),
                        ("dimensions", dimensions), ("texts", texts), ("own-axes", own_axes),
                        ("hidden-layers", hidden_layers), ("meshes", meshes)]:
        write(os.path.join(folder, name + ".dxf"))
    for kind in ["placeholders", "stale", "right"]:
        extents(os.path.join(folder, "extents-%s.dxf" % kind), kind)


if __name__ == "__main__":
    main()
