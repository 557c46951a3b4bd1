"""The open hand of the body chart, shared by all four views.

In the hand's frame u runs from the wrist crease towards the fingertips and v
across the hand towards the thumb; the caller's frame places it on the sheet.
"""

import math
from collections import namedtuple

from outline import CORNER

# Each finger: centre of its knuckle (u, v), length, half width and how far it
# fans out from the hand's axis (degrees, + towards the thumb).
FINGERS = [
    ((31.5, 8.9), 24.0, 3.2, 4.0),
    ((33.0, 2.8), 27.0, 3.3, 0.5),
    ((32.5, -3.4), 25.5, 3.1, -3.0),
    ((30.5, -9.2), 20.5, 2.8, -7.0),
]
WEB = 39.0  # u of the clefts between the fingers

Thumb = namedtuple("Thumb", "base length half fan web")

# Palm forward in the anatomical position: the thumb held a little away.
SPREAD_THUMB = Thumb((15.5, 12.4), 21.5, 3.8, 22.0, (21.5, 12.0))
# Hanging relaxed at the side: the thumb lies along the index finger.
RESTING_THUMB = Thumb((16.0, 11.4), 22.0, 3.8, 14.0, (24.0, 12.4))


def _digit(h, base, length, half, fan):
    """Outline of the free part of a finger: up its outer side, round the tip,
    down its inner side."""
    a = math.radians(fan)
    d = (math.cos(a), math.sin(a))
    n = (-math.sin(a), math.cos(a))

    def at(s, side):
        w = half * (1.0 - 0.1 * s / length)
        return h(base[0] + s * d[0] + side * w * n[0], base[1] + s * d[1] + side * w * n[1])

    near_tip = length - half * 1.1
    mid = (WEB - base[0] + near_tip) / 2
    return [at(mid, 1), at(near_tip, 1), at(length, 0), at(near_tip, -1), at(mid, -1)]


def open_hand(h, thumb):
    """Outline points from the wrist on the thumb's side round the thumb and
    the fingers back to the wrist on the little finger's side."""
    pts = [h(2.0, 9.6), h(8.0, 11.8), h(13.0, 14.6)]
    pts += _digit(h, thumb.base, thumb.length, thumb.half, thumb.fan)[1:4]
    pts.append(h(thumb.web[0], thumb.web[1], CORNER))
    pts.append(h(29.0, FINGERS[0][0][1] + FINGERS[0][2]))
    for i, (base, length, half, fan) in enumerate(FINGERS):
        pts += _digit(h, base, length, half, fan)
        if i < len(FINGERS) - 1:
            v = (base[1] - half + FINGERS[i + 1][0][1] + FINGERS[i + 1][2]) / 2
            pts.append(h(WEB, v, CORNER))
    pts += [h(34.0, -12.4), h(22.0, -12.4), h(11.0, -11.0), h(2.0, -9.8)]
    return pts
