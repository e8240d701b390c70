#!/usr/bin/env python3
"""Writes spinbutton.bmp, the spin button's arrow picture.

A 16-colour bitmap of 44 x 22 pixels: 4 columns x 2 rows of 11 x 11 cells.
Column 0: up arrow (row 0) and down arrow (row 1) at rest; column 1: the same
two pressed; column 2: left arrow, column 3: right arrow, row 0 at rest and
row 1 pressed.

The control replaces colour-table entries 0, 7, 8 and 15 with the system's
window-text, button-shadow, button-face and button-highlight colours before it
makes the bitmap, so the picture uses exactly those four entries for those
four roles, and entry 1 (dark red) for the triangle of a pressed arrow.

Usage: make_spinbutton.py [output.bmp]   (default: spinbutton.bmp beside this file)
"""
import os
import struct
import sys

CELL = 11
TEXT, PRESSED, SHADOW, FACE, HIGHLIGHT = 0, 1, 7, 8, 15

# Entries as (red, green, blue); 0, 7, 8 and 15 are replaced at run time,
# the stored values only show what the picture looks like in a viewer.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
    (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# A triangle with a 9-pixel base pointing up, as (dx, dy) offsets in a cell:
# rows 3..7, widths 1, 3, 5, 7, 9, centred on column 5.
UP = [(x, y) for y in range(3, 8) for x in range(5 - (y - 3), 5 + (y - 3) + 1)]
DIRECTIONS = {
    "up": UP,
    "down": [(x, 10 - y) for x, y in UP],
    "left": [(y, x) for x, y in UP],
    "right": [(10 - y, x) for x, y in UP],
}


def cell(direction, pressed):
    px = [[FACE] * CELL for _ in range(CELL)]
    if pressed:
        for i in range(CELL):
            px[0][i] = SHADOW
            px[i][0] = SHADOW
        colour, shift = PRESSED, 1
    else:
        for i in range(CELL):
            px[0][i] = HIGHLIGHT
            px[i][0] = HIGHLIGHT
            px[CELL - 1][i] = SHADOW
            px[i][CELL - 1] = SHADOW
        colour, shift = TEXT, 0
    for x, y in DIRECTIONS[direction]:
        px[y + shift][x + shift] = colour
    return px


def picture():
    # (column, row) -> (direction, pressed)
    layout = {
        (0, 0): ("up", False), (0, 1): ("down", False),
        (1, 0): ("up", True), (1, 1): ("down", True),
        (2, 0): ("left", False), (2, 1): ("left", True),
        (3, 0): ("right", False), (3, 1): ("right", True),
    }
    width, height = 4 * CELL, 2 * CELL
    img = [[0] * width for _ in range(height)]
    for (col, row), (direction, pressed) in layout.items():
        c = cell(direction, pressed)
        for y in range(CELL):
            for x in range(CELL):
                img[row * CELL + y][col * CELL + x] = c[y][x]
    return img


def bmp_bytes(img):
    height, width = len(img), len(img[0])
    stride = ((width * 4 + 31) // 32) * 4
    rows = b""
    for y in range(height - 1, -1, -1):  # bottom-up
        line = bytearray(stride)
        for x in range(width):
            if x % 2 == 0:
                line[x // 2] |= img[y][x] << 4
            else:
                line[x // 2] |= img[y][x]
        rows += bytes(line)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + table + rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "spinbutton.bmp")
    with open(out, "wb") as f:
        f.write(bmp_bytes(picture()))


if __name__ == "__main__":
    main()
