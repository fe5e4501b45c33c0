#!/usr/bin/env python3
"""Draws the windows' icons as XPM text files beside this script.

varnook.xpm   the program's icon (main window and application): 32 x 32, 16 colours, a game
              cartridge whose label carries lines of text and a pen.
open_rom.xpm  the Open ROM dialog's icon: 32 x 32, 256 colours, an open folder with a cartridge
              in front of it.

Run it again after changing a picture: python3 resources/draw_icons.py
"""

from pathlib import Path

SIZE = 32
HERE = Path(__file__).resolve().parent
CODE_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@"


def blank():
    return [[None] * SIZE for _ in range(SIZE)]


def fill(picture, left, top, right, bottom, colour):
    """Fills the rectangle from (left, top) to (right, bottom), both included."""
    for y in range(max(top, 0), min(bottom, SIZE - 1) + 1):
        for x in range(max(left, 0), min(right, SIZE - 1) + 1):
            picture[y][x] = colour


def cartridge(picture, left, top, width, height, shades):
    """A cartridge: body with a bevel, a label, lines of text and the contacts at the bottom."""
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
    label_left, label_right = left + 3, right - 3
    label_top, label_bottom = top + 3, top + (height * 5) // 8
    fill(picture, label_left, label_top, label_right, label_bottom, label)
    for line, y in enumerate(range(label_top + 2, label_bottom - 1, 3)):
        end = label_right - 2 - (line % 2) * ((label_right - label_left) // 3)
        fill(picture, label_left + 2, y, end, y, text)
    # The contacts.
    for x in range(left + 3, right - 2, 2):
        fill(picture, x, bottom - 3, x, bottom - 2, contact)


def write_xpm(picture, name):
    colours = sorted({c for row in picture for c in row if c is not None})
    per_pixel = 1 if len(colours) < len(CODE_CHARS) else 2
    codes = {}
    for i, colour in enumerate(colours):
        if per_pixel == 1:
            codes[colour] = CODE_CHARS[i]
        else:
            codes[colour] = CODE_CHARS[i // len(CODE_CHARS)] + CODE_CHARS[i % len(CODE_CHARS)]
    none = " " * per_pixel
    lines = [f"{SIZE} {SIZE} {len(colours) + 1} {per_pixel}", f"{none} c None"]
    lines += [f"{codes[c]} c #{c[0]:02X}{c[1]:02X}{c[2]:02X}" for c in colours]
    lines += ["".join(none if c is None else codes[c] for c in row) for row in picture]
    body = ",\n".join(f'"{line}"' for line in lines)
    variable = name.replace(".", "_")
    (HERE / name).write_text(f"/* XPM */\nstatic const char *const {variable}[] = {{\n{body}\n}};\n")
    return len(colours)


def program_icon():
    """Sixteen colours in all, transparency included."""
    picture = blank()
    shades = ((200, 200, 210), (150, 150, 165), (95, 95, 110), (30, 30, 40), (30, 70, 170),
              (250, 250, 250), (220, 180, 40))
    cartridge(picture, 3, 1, 24, 30, shades)
    # A pen lying across the lower right corner, writing on the label.
    body, tip, shadow = (200, 40, 40), (240, 220, 160), (120, 20, 20)
    for i in range(12):
        x, y = 28 - i, 29 - i
        fill(picture, x - 1, y - 1, x, y, body)
        picture[min(y + 1, SIZE - 1)][x] = shadow
    fill(picture, 16, 17, 17, 18, tip)
    picture[16][15] = (30, 30, 40)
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
    program_colours = write_xpm(program_icon(), "varnook.xpm")
    dialog_colours = write_xpm(dialog_icon(), "open_rom.xpm")
    # The transparent colour counts as one of the icon's colours.
    assert program_colours + 1 <= 16, program_colours
    assert 16 < dialog_colours + 1 <= 256, dialog_colours


if __name__ == "__main__":
    main()
