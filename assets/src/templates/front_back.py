"""Front and back views of the body chart (Image1).

The figure is drawn in a frame whose x = 0 is the body's centre line and whose
y runs down the figure: the top of the head at HEAD_TOP, the soles on GROUND,
7.5 head heights between them.  Only the figure's right-hand side (x > 0 on
the sheet) is described; the outline is mirrored to close it.  place() puts a
figure on the sheet.
"""

from hand import SPREAD_THUMB, open_hand
from outline import CORNER, Svg, along, frame, mirror_x, symmetric_outline

HEAD_TOP = 30.0
GROUND = 570.5
HEAD = (GROUND - HEAD_TOP) / 7.5

SHOULDER = (54.0, 134.0)
ELBOW = (83.5, 231.0)
WRIST = (103.5, 306.0)
FOREARM_ANGLE = 15.0  # degrees outward from vertical, the hand carries it on
CROTCH = (0.0, 318.0)

# The editor stretches the 800 x 600 template over its 1000 x 752 canvas, and its
# window shows only the canvas's rows 0 to 668 and columns 0 to 994: the
# template's rows above 533 and columns left of 795.  Each figure is scaled as a
# whole (its proportions and line widths kept) so that the crown lies on
# SHEET_TOP and the soles on SHEET_GROUND, about 20 canvas pixels inside the
# part the window shows.
SHEET_TOP = 16.0
SHEET_GROUND = 515.0
SCALE = (SHEET_GROUND - SHEET_TOP) / (GROUND - HEAD_TOP)


def place(svg, x, mirror=False):
    """Starts the group of a figure whose centre line stands at column x."""
    svg.group(x, SHEET_TOP - SCALE * HEAD_TOP, mirror, SCALE)


def head_and_neck():
    return [
        (10.0, 31.2),
        (18.2, 36.2),
        (22.5, 43.0),
        (24.5, 53.0),
        (24.3, 62.5, CORNER),
        # ear
        (27.2, 64.0),
        (28.3, 69.5),
        (27.6, 77.0),
        (25.6, 84.0),
        (24.2, 86.0, CORNER),
        # jaw to where the neck leaves it
        (22.2, 90.5),
        (20.6, 94.6, CORNER),
        (19.6, 104.0),
        (20.4, 112.0),
        # trapezius slope to the shoulder
        (25.0, 118.0),
        (34.0, 122.5),
        (46.0, 125.5),
        (55.0, 128.0),
    ]


def upper_arm_outer():
    return [
        (63.5, 131.5),
        along(SHOULDER, ELBOW, 0.12, 16.5),
        along(SHOULDER, ELBOW, 0.32, 15.2),
        along(SHOULDER, ELBOW, 0.55, 13.8),
        along(SHOULDER, ELBOW, 0.8, 13.0),
        along(SHOULDER, ELBOW, 1.0, 11.8),
        along(ELBOW, WRIST, 0.15, 14.0),
        along(ELBOW, WRIST, 0.4, 12.8),
        along(ELBOW, WRIST, 0.7, 10.8),
        along(ELBOW, WRIST, 0.92, 9.6),
    ]


def arm_inner():
    return [
        along(ELBOW, WRIST, 0.92, -9.6),
        along(ELBOW, WRIST, 0.65, -11.0),
        along(ELBOW, WRIST, 0.35, -13.0),
        along(ELBOW, WRIST, 0.12, -13.4),
        along(SHOULDER, ELBOW, 0.98, -12.0),
        along(SHOULDER, ELBOW, 0.78, -12.6),
        along(SHOULDER, ELBOW, 0.55, -13.8),
        along(SHOULDER, ELBOW, 0.38, -13.6),
        (50.4, 162.5, CORNER),  # armpit
    ]


def trunk_side():
    return [
        (48.2, 176.0),
        (48.6, 192.0),
        (47.6, 210.0),
        (45.0, 232.0),
        (45.6, 250.0),
        (48.6, 267.0),
        (52.2, 285.0),
        (53.6, 302.0),
    ]


def leg_outer():
    return [
        (53.0, 320.0),
        (51.6, 342.0),
        (49.2, 366.0),
        (46.2, 389.0),
        (43.2, 406.0),
        (42.2, 420.0),
        (42.8, 433.0),
        (45.0, 450.0),
        (44.6, 467.0),
        (42.0, 490.0),
        (38.2, 514.0),
        (35.2, 533.0),
        (35.4, 546.0),
    ]


def foot_front():
    """Seen from the front: the instep foreshortened, the toes on the ground,
    the foot turned a little outward."""
    return [
        (37.4, 553.0),
        (40.6, 558.5),
        (44.2, 563.6),
        (45.4, 567.6),
        (43.0, 570.2),
        (32.0, 570.7),
        (20.0, 570.8),
        (12.6, 570.2),
        (10.2, 566.4),
        (10.4, 560.5),
        (11.8, 554.5),
    ]


# The knee cap, drawn on the front view over the right knee.
PATELLA = [(24.5, 405.2), (29.4, 408.2), (29.0, 414.6), (24.5, 419.0), (20.0, 414.6), (19.6, 408.2)]

# Clefts between the toes, drawn up from the ground line on the front view.
TOE_CLEFTS = [(40.0, 3.0), (35.0, 3.6), (29.8, 4.0), (23.6, 4.6)]


def foot_back():
    """Seen from behind: the heel."""
    return [
        (37.0, 555.0),
        (37.0, 562.0),
        (33.4, 567.8),
        (26.0, 570.6),
        (19.0, 569.8),
        (14.6, 565.0),
        (13.4, 557.0),
    ]


def leg_inner():
    return [
        (14.6, 545.0),
        (15.4, 533.0),
        (13.4, 510.0),
        (10.4, 486.0),
        (8.2, 466.0),
        (7.2, 446.0),
        (6.2, 428.0),
        (5.8, 414.0),
        (6.2, 400.0),
        (4.8, 380.0),
        (3.2, 352.0),
        (1.8, 332.0),
    ]


def outline(foot):
    palm = frame(WRIST, FOREARM_ANGLE)
    right = head_and_neck() + upper_arm_outer() + open_hand(palm, SPREAD_THUMB) + arm_inner()
    right += trunk_side() + leg_outer() + foot() + leg_inner()
    return symmetric_outline((0.0, HEAD_TOP), right, CROTCH)


both_sides = (1, -1)


def flip(side, points):
    return points if side > 0 else mirror_x(points)


def draw_front(svg):
    svg.curve(outline(foot_front), closed=True)
    chin = [(20.6, 94.6), (14.0, 100.2), (7.0, 102.8), (0.0, 103.6)]
    svg.curve(chin + mirror_x(chin[-2::-1]), width=1.8)
    for side in both_sides:
        svg.ellipse(side * 29.0, 180.0, 2.0, 2.0, width=1.4)
        svg.curve(flip(side, PATELLA), closed=True, width=1.3)
        svg.curve(flip(side, [(34.0, 281.0), (25.0, 294.5), (14.0, 304.5)]), width=1.4)
        svg.curve(flip(side, [(5.0, 131.5), (14.0, 129.6), (24.0, 129.8), (34.0, 128.0)]), width=1.3)
    svg.ellipse(0.0, 249.0, 1.6, 2.4, width=1.4)
    for side in both_sides:
        for x, height in TOE_CLEFTS:
            svg.curve(flip(side, [(x + 0.3, 570.0), (x, 570.0 - height)]), width=1.2)


def draw_back(svg):
    svg.curve(outline(foot_back), closed=True)
    for side in both_sides:
        svg.curve(flip(side, [(17.0, 140.0), (16.0, 163.0), (19.0, 187.0), (24.0, 200.5), (29.5, 197.0), (37.0, 183.0), (43.0, 168.0)]), width=1.5)
        svg.curve(flip(side, [(17.5, 147.0), (30.0, 141.5), (43.0, 137.0)]), width=1.5)
        svg.curve(flip(side, [(1.8, 319.5), (10.0, 327.0), (24.0, 328.5), (40.5, 321.5)]), width=1.8)
        svg.curve(flip(side, [(17.0, 420.0), (24.5, 422.0), (32.0, 420.0)]), width=1.4)
    svg.curve([(0.0, 118.0), (0.0, 190.0), (0.0, 258.0)], width=1.2)
    svg.curve([(0.0, 276.0), (0.0, 300.0), (0.0, 318.0)], width=1.8)


def main(path):
    svg = Svg(800, 600)
    place(svg, 200)
    draw_front(svg)
    svg.end_group()
    place(svg, 600)
    draw_back(svg)
    svg.end_group()
    with open(path, "w") as f:
        f.write(svg.text())


if __name__ == "__main__":
    import sys

    main(sys.argv[1])
