#!/usr/bin/env python3
"""Draws the program's icon at 48 x 48 as varnook_48.xpm beside this script, for the desktop's
icon theme. It is the picture of resources/draw_icons.py (a game cartridge whose label carries
lines of text, and a pen writing on it) drawn again at this size with the same colours and the
same drawing functions, not scaled, so that its edges and lines stay one pixel sharp.

Run it again after changing the picture: python3 desktop/draw_icon.py
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "resources"))
import draw_icons  # noqa: E402  (found through the path set just above)

SIZE = 48


def program_icon():
    """Sixteen colours in all, transparency included, as at 32 x 32."""
    picture = draw_icons.blank()
    shades = ((200, 200, 210), (150, 150, 165), (95, 95, 110), (30, 30, 40), (30, 70, 170),
              (250, 250, 250), (220, 180, 40))
    draw_icons.cartridge(picture, 5, 1, 36, 46, shades)
    # The pen, three pixels thick, lying across the lower right corner and writing on the label.
    body, tip, shadow = (200, 40, 40), (240, 220, 160), (120, 20, 20)
    for i in range(17):
        x, y = 44 - i, 45 - i
        draw_icons.fill(picture, x - 2, y - 2, x, y, body)
        draw_icons.fill(picture, x - 1, y + 1, x, y + 1, shadow)
    draw_icons.fill(picture, 23, 24, 25, 26, tip)
    draw_icons.fill(picture, 22, 23, 23, 24, tip)
    picture[22][21] = (30, 30, 40)
    return picture


def main():
    # The drawing functions work on a square of draw_icons.SIZE pixels and write beside
    # draw_icons.HERE; point both at this icon.
    draw_icons.SIZE = SIZE
    draw_icons.HERE = HERE
    colours = draw_icons.write_xpm(program_icon(), "varnook_48.xpm")
    assert colours + 1 <= 16, colours


if __name__ == "__main__":
    main()
