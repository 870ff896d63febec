#!/usr/bin/env python3
"""Draws the screen dumps of a folder (NAME.txt, as the end-to-end tests' tour writes
them) as pictures beside them (NAME.png): the PC's sixteen colours, the code page 437
glyphs as Unicode in a monospaced font, the cursor as the PC's underline. Blinking cells
are drawn plainly. The shade blocks are drawn as patterns of their own, so that the
divider is one even bar whatever the font makes of them.

Usage: render_screens.py FOLDER FONT.ttf
"""

import pathlib
import sys

from PIL import Image, ImageDraw, ImageFont

ROWS, COLUMNS = 25, 80
HEADER = "KORVEX screen "

# The PC's text colours, in PC order.
PC_COLORS = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

# Light, medium and dark shade: which squares of 2 x 2 pixels carry the foreground, by
# their place on the picture (squares, not single pixels, survive a page's scaling).
SHADES = {
    "\u2591": lambda x, y: x % 2 == 0 and y % 2 == 0,
    "\u2592": lambda x, y: (x + y) % 2 == 0,
    "\u2593": lambda x, y: not (x % 2 == 0 and y % 2 == 0),
}

FONT_SIZE = 20


class DumpError(Exception):
    pass


def parse_dump(text):
    """The cursor (row, column from 1, or None), the rows of characters, the rows of
    foreground colours and the rows of background colours (blinking dropped)."""
    lines = text.split("\n")
    expected = 2 + ROWS + 1 + ROWS + 1 + ROWS
    if len(lines) < expected or not lines[0].startswith(HEADER):
        raise DumpError("not a screen dump of %d lines" % expected)
    cursor_words = lines[1].split()
    if cursor_words == ["cursor", "hidden"]:
        cursor = None
    elif len(cursor_words) == 3 and cursor_words[0] == "cursor":
        cursor = (int(cursor_words[1]), int(cursor_words[2]))
    else:
        raise DumpError("line 2: a cursor line expected")

    characters = []
    for number, line in enumerate(lines[2:2 + ROWS], start=3):
        if len(line) != COLUMNS + 2 or line[0] != "|" or line[-1] != "|":
            raise DumpError("line %d: %d characters between bars expected" % (number, COLUMNS))
        characters.append(line[1:-1])

    def colour_rows(first, title, limit):
        if lines[first - 1] != title:
            raise DumpError("line %d: %r expected" % (first, title))
        rows = []
        for number, line in enumerate(lines[first:first + ROWS], start=first + 1):
            if len(line) != COLUMNS:
                raise DumpError("line %d: %d colours expected" % (number, COLUMNS))
            try:
                rows.append([int(digit, 16) % limit for digit in line])
            except ValueError as error:
                raise DumpError("line %d: a colour that is no hexadecimal digit" % number) from error
        return rows

    foreground_line = 2 + ROWS + 1
    foregrounds = colour_rows(foreground_line, "foreground", 16)
    backgrounds = colour_rows(foreground_line + ROWS + 1, "background", 8)
    return cursor, characters, foregrounds, backgrounds


def cell_size(font):
    ascent, descent = font.getmetrics()
    return round(font.getlength("M")), ascent + descent


def draw_shade(draw, left, top, width, height, colour, covered):
    for y in range(top, top + height, 2):
        for x in range(left, left + width, 2):
            if covered(x // 2, y // 2):
                draw.rectangle([x, y, x + 1, y + 1], fill=colour)


def render(dump, font):
    cursor, characters, foregrounds, backgrounds = dump
    width, height = cell_size(font)
    picture = Image.new("RGB", (COLUMNS * width, ROWS * height))
    draw = ImageDraw.Draw(picture)
    # Backgrounds first: a glyph that reaches a pixel into its neighbour (the box lines
    # do, so that they join) is not cut off by the neighbour's background.
    for row in range(ROWS):
        for column in range(COLUMNS):
            left, top = column * width, row * height
            draw.rectangle([left, top, left + width - 1, top + height - 1],
                           fill=PC_COLORS[backgrounds[row][column]])
    for row in range(ROWS):
        for column in range(COLUMNS):
            glyph = characters[row][column]
            if glyph == " ":
                continue
            left, top = column * width, row * height
            colour = PC_COLORS[foregrounds[row][column]]
            if glyph in SHADES:
                draw_shade(draw, left, top, width, height, colour, SHADES[glyph])
            else:
                draw.text((left, top), glyph, font=font, fill=colour)
    if cursor is not None:
        row, column = cursor[0] - 1, cursor[1] - 1
        if 0 <= row < ROWS and 0 <= column < COLUMNS:
            left, bottom = column * width, (row + 1) * height - 1
            draw.rectangle([left, bottom - 2, left + width - 1, bottom],
                           fill=PC_COLORS[foregrounds[row][column]])
    return picture


def main(arguments):
    if len(arguments) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder, font_path = pathlib.Path(arguments[0]), arguments[1]
    font = ImageFont.truetype(font_path, FONT_SIZE)
    drawn = 0
    for path in sorted(folder.glob("*.txt")):
        text = path.read_text(encoding="utf-8")
        if not text.startswith(HEADER):
            continue
        try:
            dump = parse_dump(text)
        except DumpError as error:
            sys.stderr.write("%s: %s\n" % (path, error))
            return 1
        render(dump, font).save(path.with_suffix(".png"), optimize=True)
        drawn += 1
    if drawn == 0:
        sys.stderr.write("%s: no screen dumps\n" % folder)
        return 1
    print("%s: %d pictures" % (folder, drawn))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
