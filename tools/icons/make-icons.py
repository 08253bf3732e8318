#!/usr/bin/env python3
"""Draws the application icon and writes the bundle icon files and the window icon.

The mark is an accent "T" with a ghost-text caret beside it on a dark rounded
square, in the colours of the dark theme. Only the standard library is used, and
the output is byte-for-byte reproducible, so the committed files can be
regenerated and compared.

Usage: tools/icons/make-icons.py [output folder, default src/icons]
"""

import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x15, 0x18, 0x1E)
ACCENT = (0xFF, 0x64, 0x00)
CARET = (0x58, 0x62, 0x73)

CORNER_RADIUS = 0.21
# Rectangles in units of the icon's side: (left, top, right, bottom, colour).
MARKS = (
    (0.22, 0.24, 0.72, 0.36, ACCENT),  # bar of the T
    (0.41, 0.24, 0.53, 0.77, ACCENT),  # stem of the T
    (0.64, 0.50, 0.71, 0.77, CARET),   # caret
)
CORNER_SAMPLES = 8


def span_overlap(a0, a1, b0, b1):
    return max(0.0, min(a1, b1) - max(a0, b0))


def square_coverage(x, y, size, radius):
    """Share of pixel (x, y) inside the rounded square that fills the canvas."""
    if radius == 0:
        return 1.0
    near_x = x < radius or x + 1 > size - radius
    near_y = y < radius or y + 1 > size - radius
    if not (near_x and near_y):
        return 1.0
    inside = 0
    for sy in range(CORNER_SAMPLES):
        for sx in range(CORNER_SAMPLES):
            px = x + (sx + 0.5) / CORNER_SAMPLES
            py = y + (sy + 0.5) / CORNER_SAMPLES
            cx = min(max(px, radius), size - radius)
            cy = min(max(py, radius), size - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / (CORNER_SAMPLES * CORNER_SAMPLES)


def render(size, rounded=True):
    """RGBA bytes of the icon at size x size pixels; unrounded means fully opaque."""
    radius = CORNER_RADIUS * size if rounded else 0
    out = bytearray()
    for y in range(size):
        for x in range(size):
            colour = list(BACKGROUND)
            for left, top, right, bottom, mark in MARKS:
                share = span_overlap(x, x + 1, left * size, right * size) * span_overlap(
                    y, y + 1, top * size, bottom * size)
                if share > 0:
                    colour = [c + (m - c) * share for c, m in zip(colour, mark)]
            alpha = square_coverage(x, y, size, radius)
            out += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
    return bytes(out)


def png(size):
    rgba = render(size)
    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """Windows icon holding PNG images, smallest first."""
    offset = 6 + 16 * len(images)
    directory = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    data = bytearray()
    for size, image in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return bytes(directory + data)


def icns(entries):
    """Apple icon family of PNG entries given as (type code, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(image)) + image for kind, image in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "src/icons")
    out.mkdir(parents=True, exist_ok=True)
    pngs = {size: png(size) for size in (16, 24, 32, 48, 64, 128, 256, 512)}
    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.ico": ico([(size, pngs[size]) for size in (16, 24, 32, 48, 64, 256)]),
        "icon.icns": icns([
            (b"icp4", pngs[16]), (b"icp5", pngs[32]), (b"icp6", pngs[64]),
            (b"ic07", pngs[128]), (b"ic08", pngs[256]), (b"ic09", pngs[512]),
            (b"ic11", pngs[32]), (b"ic12", pngs[64]), (b"ic13", pngs[256]), (b"ic14", pngs[512]),
        ]),
        # The window icon is handed to the window as raw pixels and must be opaque.
        "window-icon.rgba": render(32, rounded=False),
    }
    for name, data in files.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
