#!/usr/bin/env python3
"""Draws the windows' icons as XPM text files beside this script.

varnook_<size>.xpm  the program's icon (main window, application and the desktop's icon theme)
                    at 16, 22, 24 and 48 pixels, and varnook.xpm at 32: a game cartridge whose
                    label carries lines of text, and a pen. Each size is drawn for its own grid
                    with the same colours, not scaled, so that its edges and lines stay one pixel
                    sharp; 16 colours in all, transparency included. varnook.svg draws the same
                    picture for the larger sizes.
open_rom.xpm        the Open ROM dialog's icon: 32 x 32, 256 colours, an open folder with a
                    cartridge in front of it.

Run it again after changing a picture: python3 resources/draw_icons.py
"""

from pathlib import Path

SIZE = 32
HERE = Path(__file__).resolve().parent
CODE_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@"


def blank(size=SIZE):
    return [[None] * size for _ in range(size)]


def fill(picture, left, top, right, bottom, colour):
    """Fills the rectangle from (left, top) to (right, bottom), both included."""
    size = len(picture)
    for y in range(max(top, 0), min(bottom, size - 1) + 1):
        for x in range(max(left, 0), min(right, size - 1) + 1):
            picture[y][x] = colour


def cartridge(picture, left, top, width, height, shades, inset=3, line_step=3, contact_height=2):
    """A cartridge: body with a bevel, a label, lines of text and the contacts at the bottom.

    inset is how far the label stands in from the outline and its text lines from the label's
    sides less one; line_step is the rows from one text line to the next. Small sizes need less
    of both to keep two lines of text."""
    light, body, dark, outline, label, text, contact = shades
    right, bottom = left + width - 1, top + height - 1
    fill(picture, left, top, right, bottom, outline)
    fill(picture, left + 1, top + 1, right - 1, bottom - 1, body)
    fill(picture, left + 1, top + 1, right - 1, top + 1, light)
    fill(picture, left + 1, top + 1, left + 1, bottom - 1, light)
    fill(picture, right - 1, top + 2, right - 1, bottom - 1, dark)
    fill(picture, left + 1, bottom - 1, right - 1, bottom - 1, dark)
    # The grip notches at the top corners.
    picture[top][left] = None
    picture[top][right] = None
    # The label, with text lines.
    label_left, label_right = left + inset, right - inset
    label_top, label_bottom = top + inset, top + (height * 5) // 8
    fill(picture, label_left, label_top, label_right, label_bottom, label)
    margin = inset - 1
    for line, y in enumerate(range(label_top + margin, label_bottom - 1, line_step)):
        end = label_right - margin - (line % 2) * ((label_right - label_left) // 3)
        fill(picture, label_left + margin, y, end, y, text)
    # The contacts.
    for x in range(left + 3, right - 2, 2):
        fill(picture, x, bottom - 1 - contact_height, x, bottom - 2, contact)


def write_xpm(picture, name):
    size = len(picture)
    colours = sorted({c for row in picture for c in row if c is not None})
    per_pixel = 1 if len(colours) < len(CODE_CHARS) else 2
    codes = {}
    for i, colour in enumerate(colours):
        if per_pixel == 1:
            codes[colour] = CODE_CHARS[i]
        else:
            codes[colour] = CODE_CHARS[i // len(CODE_CHARS)] + CODE_CHARS[i % len(CODE_CHARS)]
    none = " " * per_pixel
    lines = [f"{size} {size} {len(colours) + 1} {per_pixel}", f"{none} c None"]
    lines += [f"{codes[c]} c #{c[0]:02X}{c[1]:02X}{c[2]:02X}" for c in colours]
    lines += ["".join(none if c is None else codes[c] for c in row) for row in picture]
    body = ",\n".join(f'"{line}"' for line in lines)
    variable = name.replace(".", "_")
    (HERE / name).write_text(f"/* XPM */\nstatic const char *const {variable}[] = {{\n{body}\n}};\n")
    return len(colours)


# Where each size's picture lies: the cartridge's left, top, width and height and how its label
# is laid out (inset, line step, contact height); the pen's lowest right pixel, its length in
# diagonal steps and its thickness; the rectangles of its tip and the pixel of its nib.
PROGRAM_ICON_LAYOUTS = {
    16: ((1, 0, 13, 16, 2, 3, 1), ((14, 15), 6, 1), ((8, 9, 8, 9),), (7, 8)),
    22: ((2, 0, 17, 22, 2, 3, 1), ((19, 20), 8, 2), ((11, 12, 12, 13),), (10, 11)),
    24: ((2, 0, 18, 24, 3, 3, 2), ((21, 22), 9, 2), ((12, 13, 13, 14),), (11, 12)),
    32: ((3, 1, 24, 30, 3, 3, 2), ((28, 29), 12, 2), ((16, 17, 17, 18),), (15, 16)),
    48: ((5, 1, 36, 46, 3, 3, 2), ((44, 45), 17, 3), ((23, 24, 25, 26), (22, 23, 23, 24)), (21, 22)),
}


def program_icon(size):
    picture = blank(size)
    shades = ((200, 200, 210), (150, 150, 165), (95, 95, 110), (30, 30, 40), (30, 70, 170),
              (250, 250, 250), (220, 180, 40))
    (left, top, width, height, inset, line_step, contact_height), pen, tips, nib = (
        PROGRAM_ICON_LAYOUTS[size])
    cartridge(picture, left, top, width, height, shades, inset, line_step, contact_height)
    # The pen lies across the lower right corner, writing on the label, its shadow below it.
    body, tip, shadow = (200, 40, 40), (240, 220, 160), (120, 20, 20)
    (end_x, end_y), length, thickness = pen
    for i in range(length):
        x, y = end_x - i, end_y - i
        fill(picture, x - thickness + 1, y - thickness + 1, x, y, body)
        fill(picture, x - thickness + 2, y + 1, x, y + 1, shadow)
    for rectangle in tips:
        fill(picture, *rectangle, tip)
    nib_x, nib_y = nib
    picture[nib_y][nib_x] = shades[3]
    return picture


def dialog_icon():
    """An open folder in shaded yellow with a small cartridge in front."""
    picture = blank()
    # The folder's back with its tab, shaded from top to bottom.
    for y in range(5, 28):
        shade = 200 - (y - 5) * 4
        fill(picture, 1, y, 27, y, (shade + 40, shade, 40 + (y - 5)))
    fill(picture, 1, 3, 11, 4, (230, 190, 60))
    # The folder's front flap, slanted, shaded across.
    for y in range(11, 29):
        offset = (28 - y) // 3
        for x in range(2 + offset, 31 - offset // 2):
            red = 255 - (x * 2) - (y - 11) * 2
            green = 215 - (x * 3) // 2 - (y - 11) * 3
            picture[y][x] = (red - red % 8, green - green % 8, 60)
    fill(picture, 1, 28, 30, 28, (120, 80, 20))
    shades = ((210, 210, 225), (160, 160, 180), (100, 100, 120), (35, 35, 50), (40, 120, 200),
              (255, 255, 255), (230, 190, 50))
    cartridge(picture, 13, 14, 13, 16, shades)
    return picture


def main():
    for size in PROGRAM_ICON_LAYOUTS:
        name = "varnook.xpm" if size == SIZE else f"varnook_{size}.xpm"
        program_colours = write_xpm(program_icon(size), name)
        # The transparent colour counts as one of the icon's colours.
        assert program_colours + 1 <= 16, (size, program_colours)
    dialog_colours = write_xpm(dialog_icon(), "open_rom.xpm")
    assert 16 < dialog_colours + 1 <= 256, dialog_colours


if __name__ == "__main__":
    main()
