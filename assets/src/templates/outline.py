"""Smooth outlines for the body-chart templates.

A figure is described by points that its outline passes through; this module
turns them into cubic Bezier paths (centripetal Catmull-Rom, which never loops
or overshoots between unevenly spaced points) and writes the SVG document.
A point whose third element is CORNER keeps a kink there (finger clefts, the
armpit); every other point gets a smooth tangent.
"""

import math

CORNER = "corner"


def pt(p):
    return (float(p[0]), float(p[1]))


def is_corner(p):
    return len(p) > 2 and p[2] == CORNER


def _control_points(p0, p1, p2, p3, alpha=0.5):
    """Bezier control points of the centripetal Catmull-Rom span p1 -> p2."""

    def dist(a, b):
        return max(math.hypot(b[0] - a[0], b[1] - a[1]) ** alpha, 1e-6)

    d1, d2, d3 = dist(p0, p1), dist(p1, p2), dist(p2, p3)
    b1 = tuple(
        (d1 * d1 * p2[i] - d2 * d2 * p0[i] + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * p1[i])
        / (3 * d1 * (d1 + d2))
        for i in range(2)
    )
    b2 = tuple(
        (d3 * d3 * p1[i] - d2 * d2 * p3[i] + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * p2[i])
        / (3 * d3 * (d3 + d2))
        for i in range(2)
    )
    return b1, b2


def _mirror_through(a, b):
    """A phantom neighbour beyond a, so the span leaving a heads straight for b."""
    return (2 * a[0] - b[0], 2 * a[1] - b[1])


def _spans(points, closed):
    n = len(points)
    pts = [pt(p) for p in points]
    last = n if closed else n - 1
    for i in range(last):
        i0, i2, i3 = i - 1, (i + 1) % n, (i + 2) % n
        p1, p2 = pts[i], pts[i2]
        if (not closed and i == 0) or is_corner(points[i]):
            p0 = _mirror_through(p1, p2)
        else:
            p0 = pts[i0 % n]
        if (not closed and i2 == n - 1) or is_corner(points[i2]):
            p3 = _mirror_through(p2, p1)
        else:
            p3 = pts[i3]
        b1, b2 = _control_points(p0, p1, p2, p3)
        yield p1, b1, b2, p2


def fmt(v):
    s = "%.2f" % v
    return s.rstrip("0").rstrip(".") if "." in s else s


def path_data(points, closed=True):
    """SVG path data of a smooth curve through the points."""
    start = pt(points[0])
    parts = ["M%s,%s" % (fmt(start[0]), fmt(start[1]))]
    for _, b1, b2, p2 in _spans(points, closed):
        parts.append(
            "C%s,%s %s,%s %s,%s"
            % tuple(fmt(v) for v in (b1[0], b1[1], b2[0], b2[1], p2[0], p2[1]))
        )
    if closed:
        parts.append("Z")
    return " ".join(parts)


def mirror_x(points):
    """The points reflected about the figure's vertical centre line x = 0."""
    return [(-p[0], p[1]) + tuple(p[2:]) for p in points]


def symmetric_outline(top, right_half, bottom):
    """A closed outline from its right half: top centre point, the right side
    from top to bottom, the bottom centre point, then the mirrored left side."""
    return [top] + list(right_half) + [bottom] + mirror_x(list(reversed(right_half)))


def along(a, b, t, offset=0.0):
    """The point at fraction t from a to b, moved offset to the right of a->b
    seen in screen coordinates (y down)."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length, dx / length
    return (a[0] + t * dx - offset * nx, a[1] + t * dy - offset * ny)


def frame(origin, angle_deg, v_sign=1):
    """A mapping from local (u down along a limb, v across it) to screen
    coordinates for a limb hanging from origin at angle_deg from the vertical
    (positive towards +x); v points towards +x, or towards -x if v_sign is -1."""
    a = math.radians(angle_deg)
    down = (math.sin(a), math.cos(a))
    out = (v_sign * math.cos(a), -v_sign * math.sin(a))

    def to_screen(u, v, *flags):
        return (origin[0] + u * down[0] + v * out[0], origin[1] + u * down[1] + v * out[1]) + flags

    return to_screen


class Svg:
    """An 800 x 600 black-on-white line drawing."""

    def __init__(self, width, height, stroke=2.0):
        self.width, self.height, self.stroke = width, height, stroke
        self.items = []
        self.scale = 1.0

    def group(self, dx, dy, mirror=False, scale=1.0):
        """Places a figure: its frame's origin at (dx, dy), drawn at the scale given
        (line widths stay as written), mirrored left to right if asked."""
        transform = "translate(%s,%s)" % (fmt(dx), fmt(dy))
        if mirror or scale != 1.0:
            factor = "%.5f" % scale
            transform += " scale(%s%s,%s)" % ("-" if mirror else "", factor, factor)
        self.items.append('<g transform="%s">' % transform)
        self.scale = scale

    def end_group(self):
        self.items.append("</g>")
        self.scale = 1.0

    def _width(self, width):
        return (self.stroke if width is None else width) / self.scale

    def path(self, d, width=None, fill="none"):
        w = self._width(width)
        self.items.append('<path d="%s" fill="%s" stroke-width="%s"/>' % (d, fill, fmt(w)))

    def curve(self, points, closed=False, width=None, fill="none"):
        self.path(path_data(points, closed), width, fill)

    def ellipse(self, cx, cy, rx, ry, width=None):
        w = self._width(width)
        self.items.append(
            '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke-width="%s"/>'
            % (fmt(cx), fmt(cy), fmt(rx), fmt(ry), fmt(w))
        )

    def text(self):
        head = (
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n'
            '<rect width="100%%" height="100%%" fill="#fff"/>\n'
            '<g stroke="#000" stroke-linecap="round" stroke-linejoin="round">\n'
            % (self.width, self.height, self.width, self.height)
        )
        return head + "\n".join(self.items) + "\n</g>\n</svg>\n"
