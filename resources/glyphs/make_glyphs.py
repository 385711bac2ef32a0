#!/usr/bin/env python3
"""Writes the dialog buttons' glyph strips: 32x16, 8 bits per pixel, enabled image on the left,
disabled twin on the right. The lower-left pixel carries the transparent colour. The @2x strips
(64x32) draw the same strokes at twice the resolution for screens at 200 %."""
import struct
from pathlib import Path

TRANSPARENT = (236, 233, 216)


def check_pixels():
    # A thick tick: short stroke down to the right, long stroke up to the right.
    pts = set()
    for i in range(4):
        for t in range(3):
            pts.add((3 + i, 7 + i + t))
    for i in range(7):
        for t in range(3):
            pts.add((7 + i, 9 - i + t))
    return pts


def cross_pixels():
    pts = set()
    for i in range(10):
        for t in (0, 1):
            pts.add((3 + i + t, 3 + i))
            pts.add((12 - i + t, 3 + i))
    return pts


def rasterise(inside, scale):
    """The pixels of a 16x16 glyph drawn at scale whose centres lie inside the strokes; inside
    takes 1x coordinates, so every scale draws the same strokes."""
    side = 16 * scale
    return {(x, y) for y in range(side) for x in range(side)
            if inside((x + 0.5) / scale, (y + 0.5) / scale)}


def check_inside(u, v):
    # The same bands check_pixels() sets at 1x, as continuous strokes.
    return (3 <= u < 7 and 3.5 <= v - u < 6.5) or (7 <= u < 14 and 16.5 <= u + v < 19.5)


def cross_inside(u, v):
    return 3 <= v < 13 and (-0.5 <= u - v < 1.5 or 15.5 <= u + v < 17.5)


def strip(shape, dark, light, scale=1):
    """Rows top to bottom of palette indices; index 0 is the transparent colour."""
    side = 16 * scale
    grid = [[0] * (2 * side) for _ in range(side)]
    for (x, y) in shape:
        grid[y][x] = 1
        # Disabled twin: grey shape with a white emboss one (1x) pixel down-right.
        if (x + scale, y + scale) not in shape and x + side + scale < 2 * side and y + scale < side:
            grid[y + scale][x + side + scale] = 4
    for (x, y) in shape:
        grid[y][x + side] = 3
    # A lighter edge on the upper side of each stroke gives the enabled glyph some depth.
    for (x, y) in shape:
        if any((x, y - d) not in shape for d in range(1, scale + 1)):
            grid[y][x] = 2
    return grid, [TRANSPARENT, dark, light, (128, 128, 128), (255, 255, 255)]


def write_bmp(path, grid, palette):
    width, height = len(grid[0]), len(grid)
    colours = palette + [(0, 0, 0)] * (256 - len(palette))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    rows = b"".join(bytes(grid[y]) for y in reversed(range(height)))  # bottom-up
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 3780, 3780, 256, 0)
    Path(path).write_bytes(header + info + pal + rows)


here = Path(__file__).resolve().parent
write_bmp(here / "ok.bmp", *strip(check_pixels(), (0, 128, 0), (64, 192, 64)))
write_bmp(here / "cancel.bmp", *strip(cross_pixels(), (192, 0, 0), (240, 80, 80)))
write_bmp(here / "ok@2x.bmp", *strip(rasterise(check_inside, 2), (0, 128, 0), (64, 192, 64), 2))
write_bmp(here / "cancel@2x.bmp",
          *strip(rasterise(cross_inside, 2), (192, 0, 0), (240, 80, 80), 2))
