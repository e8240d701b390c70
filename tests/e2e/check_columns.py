#!/usr/bin/python3
"""Checks from a screenshot that the jokes list's columns start under their
header buttons in every row, and that no number runs into the type column.

  check_columns.py SHOT.pgm LEFT TOP WIDTH HEIGHT ROWHEIGHT ROWCOUNT TYPELEFT TITLELEFT

SHOT.pgm is a grey screenshot of the whole screen (binary PGM); the numbers
are what `qwdrive columns` prints.  Each row must show
ink (dark pixels) before the type column, none in the four pixels before
the type's and the title's column, and ink within the first three pixels of
each: a number running into the type or overflowing on to a later tab stop,
or a type or title not starting at its column, fails.  Prints one line per failing row; exit status 1 when any failed.
"""
import sys


def read_pgm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or int(fields[3]) > 255:
        raise SystemExit("not an 8-bit binary PGM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height]


# Blank pixel columns a number or a type leaves before the next column (a
# text that overflows its column, or runs up to the next, has ink there:
# digits and letters stand closer than this).
CLEARANCE = 4
# How far right of its column's start a text's first ink may be (the
# letter's own side bearing).
BEARING = 3


def main():
    width, _, pixels = read_pgm(sys.argv[1])
    left, top, w, h, row_height, count, type_left, title_left = map(int, sys.argv[2:10])
    type_x, title_x = type_left - left, title_left - left
    rows = min(count, h // row_height)
    if rows < 2:
        print("fewer than two rows in view")
        return 1
    failed = 0
    for r in range(rows):
        ink = [False] * w
        # The outermost pixels of a row are left out: a focus rectangle is drawn there.
        for y in range(top + r * row_height + 1, top + (r + 1) * row_height - 1):
            line = pixels[y * width + left:y * width + left + w]
            for x in range(1, w - 1):
                if line[x] < 128:
                    ink[x] = True

        def any_ink(a, b):
            return any(ink[max(a, 0):min(b, w)])

        problems = []
        if not any_ink(0, type_x - CLEARANCE):
            problems.append("no number")
        for before, name, x in (("number", "type", type_x), ("type", "title", title_x)):
            if any_ink(x - CLEARANCE, x):
                problems.append("the %s runs up to the %s column at x %d" % (before, name, x))
            if not any_ink(x, x + BEARING):
                problems.append("the %s does not start at its column, x %d" % (name, x))
        if problems:
            failed += 1
            print("row %d: %s" % (r, "; ".join(problems)))
    return 1 if failed else 0


sys.exit(main())
