#!/usr/bin/env python3
"""Draws the hidden room's picture as an XPM text file beside this script.

quibo.xpm  the quiz's and the hidden room's icon and the room's two pictures: 32 x 32, 256
           colours, a round owl with wide eyes sitting on a branch at dusk, a pale moon beside it
           and the afterglow low in the sky.

The room's greeting and subtitle are black text standing over its two pictures: the greeting
over the picture's upper left and right sides, the subtitle over its bottom rows. Those parts
stay light, so that the text keeps a contrast of at least 4.5 to 1 over them: a band of pink
dusk light and the moon fill the sky where the greeting stands, the afterglow lies under the
subtitle, and the owl's dark feathers keep to the middle columns, which the greeting does not
reach, and to the rows between the two texts.

It shares the XPM writer of draw_icons.py. Run it again after changing the picture:
python3 resources/draw_quibo.py
"""

import sys

# Importing draw_icons would otherwise leave a bytecode cache in the resources folder.
sys.dont_write_bytecode = True

from draw_icons import SIZE, blank, write_xpm  # noqa: E402

# The owl's middle column: halfway between the columns the greeting stands over in the two
# pictures (up to column 12 in the right one, from column 21 in the left one).
MIDDLE = 16.5


def mix(a, b, t):
    """The colour a fraction t of the way from a to b."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def distance(x, y, cx, cy, rx=1.0, ry=1.0):
    """How far (x, y) lies from (cx, cy), in units of the radii rx across and ry down."""
    return (((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2) ** 0.5


def sky(picture):
    """A dusk sky, one shade a row: deep blue at the top, a band of pink light across the upper
    sky, purple below it and the afterglow at the horizon."""
    stops = ((0, (40, 36, 100)), (4, (95, 62, 132)), (6, (188, 110, 156)), (14, (204, 118, 150)),
             (17, (150, 82, 138)), (21, (118, 62, 124)), (24, (190, 96, 112)),
             (27, (242, 158, 100)), (31, (255, 204, 128)))
    for y in range(SIZE):
        for (top, upper), (bottom, lower) in zip(stops, stops[1:]):
            if top <= y <= bottom:
                colour = mix(upper, lower, (y - top) / (bottom - top))
        for x in range(SIZE):
            picture[y][x] = colour


def moon(picture):
    """A pale full moon high on the left, with a faint ring of light around it."""
    cx, cy, radius = 5.5, 8.5, 3.2
    for y in range(SIZE):
        for x in range(SIZE):
            d = distance(x, y, cx, cy)
            if d <= radius:
                picture[y][x] = mix((252, 248, 228), (232, 222, 200), d / radius)
            elif d <= radius + 1:
                picture[y][x] = mix(picture[y][x], (240, 200, 200), 0.5)


def shade(picture, shapes, inner, outer):
    """Fills the union of the ellipses (cx, cy, rx, ry) as one shape, shaded from inner where it
    is deepest inside any of them to outer at its outline."""
    for y in range(SIZE):
        for x in range(SIZE):
            d = min(distance(x, y, cx, cy, rx, ry) for cx, cy, rx, ry in shapes)
            if d <= 1:
                picture[y][x] = mix(inner, outer, d)


def owl(picture):
    """The owl: one round brown shape of head and body, two ear tufts, pale eye rings, dark
    pupils, a beak and a pale belly with a few feather marks."""
    head, body = (MIDDLE, 13.5, 4.2, 4.4), (MIDDLE, 19, 6.8, 6.5)
    shade(picture, (head, body), (165, 114, 64), (82, 50, 26))
    # Ear tufts.
    for x, y in ((13, 8), (13, 9), (14, 9), (20, 8), (20, 9), (19, 9)):
        picture[y][x] = (90, 55, 30)
    shade(picture, ((MIDDLE, 20.8, 3.9, 3.6),), (235, 215, 170), (190, 150, 100))
    for x, y in ((15, 19), (18, 19), (16, 21), (17, 23)):
        picture[y][x] = (130, 90, 50)
    # Eyes: rings, irises and pupils with a highlight.
    for cx in (MIDDLE - 2.2, MIDDLE + 2.2):
        shade(picture, ((cx, 13, 2.2, 2.2),), (255, 250, 235), (215, 200, 170))
        shade(picture, ((cx, 13, 1.3, 1.3),), (250, 200, 40), (200, 120, 20))
        shade(picture, ((cx, 13, 0.6, 0.6),), (10, 10, 20), (40, 30, 30))
    picture[12][13] = (255, 255, 255)
    picture[12][18] = (255, 255, 255)
    # The beak.
    for x, y in ((16, 15), (17, 15), (16, 16)):
        picture[y][x] = (230, 160, 40)


def branch(picture):
    """A branch across the picture with the owl's feet gripping it, shaded from its top edge
    down."""
    for y in (25, 26):
        for x in range(SIZE):
            picture[y][x] = mix((120, 80, 40), (60, 36, 18), y - 25)
    for x in (14, 15, 18, 19):
        picture[25][x] = (230, 160, 40)


def quibo_picture():
    picture = blank()
    sky(picture)
    moon(picture)
    owl(picture)
    branch(picture)
    return picture


def main():
    colours = write_xpm(quibo_picture(), "quibo.xpm")
    # The picture has no transparent pixel, but the writer always lists the transparent colour.
    assert 16 < colours + 1 <= 256, colours


if __name__ == "__main__":
    main()
