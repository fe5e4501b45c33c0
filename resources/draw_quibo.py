#!/usr/bin/env python3
"""Draws the hidden room's picture as an XPM text file beside this script.

quibo.xpm  the quiz's and the hidden room's icon and the room's two pictures: 32 x 32, 256
           colours, a round owl with wide eyes sitting on a branch against a dusky sky.

It shares the XPM writer of draw_icons.py. Run it again after changing the picture:
python3 resources/draw_quibo.py
"""

import sys

# Importing draw_icons would otherwise leave a bytecode cache in the resources folder.
sys.dont_write_bytecode = True

from draw_icons import SIZE, blank, write_xpm  # noqa: E402


def mix(a, b, t):
    """The colour a fraction t of the way from a to b."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def sky(picture):
    """A dusk sky from deep blue at the top to warm orange at the horizon, one shade per pixel."""
    top, middle, low = (20, 24, 70), (120, 60, 120), (250, 150, 70)
    for y in range(SIZE):
        for x in range(SIZE):
            t = (y + x / 4) / (SIZE + SIZE / 4)
            colour = mix(top, middle, t * 2) if t < 0.5 else mix(middle, low, (t - 0.5) * 2)
            picture[y][x] = colour


def disc(picture, cx, cy, radius, inner, outer):
    """A filled disc shaded from inner at its centre to outer at its rim."""
    for y in range(SIZE):
        for x in range(SIZE):
            distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if distance <= radius:
                picture[y][x] = mix(inner, outer, distance / radius)


def owl(picture):
    """The owl: a round brown body, two ear tufts, pale eye rings, dark pupils and a beak."""
    disc(picture, 15.5, 17, 11.5, (170, 120, 70), (80, 50, 25))
    # Ear tufts.
    for i in range(4):
        for x in range(6 + i, 10):
            picture[5 + i][x] = (90, 55, 30)
        for x in range(22, 26 - i):
            picture[5 + i][x] = (90, 55, 30)
    # The pale belly with a few feather marks.
    disc(picture, 15.5, 23, 6, (235, 215, 170), (190, 150, 100))
    for x, y in ((13, 22), (17, 22), (15, 24), (12, 25), (19, 25), (15, 27)):
        picture[y][x] = (130, 90, 50)
    # Eyes: rings, irises and pupils with a highlight.
    for cx in (10.5, 20.5):
        disc(picture, cx, 14, 4.5, (255, 250, 235), (215, 200, 170))
        disc(picture, cx, 14, 2.6, (250, 200, 40), (200, 120, 20))
        disc(picture, cx, 14, 1.3, (10, 10, 20), (40, 30, 30))
        picture[13][int(cx) - 1] = (255, 255, 255)
    # The beak.
    for y, (left, right) in enumerate(((15, 16), (15, 16), (16, 16))):
        for x in range(left, right + 1):
            picture[17 + y][x] = (230, 160, 40)
    # Feet gripping the branch.
    for x in (12, 13, 18, 19):
        picture[28][x] = (230, 160, 40)


def branch(picture):
    """A branch across the bottom, shaded from its top edge down."""
    for y in range(29, SIZE):
        for x in range(SIZE):
            picture[y][x] = mix((120, 80, 40), (50, 30, 15), (y - 29) / 2)


def quibo_picture():
    picture = blank()
    sky(picture)
    owl(picture)
    branch(picture)
    return picture


def main():
    colours = write_xpm(quibo_picture(), "quibo.xpm")
    # The picture has no transparent pixel, but the writer always lists the transparent colour.
    assert 16 < colours + 1 <= 256, colours


if __name__ == "__main__":
    main()
