"""Side views of the body chart (Image2): the same man as on the front and back
views, at the same scale and on the same ground line, drawn facing left on the
left half and mirrored to face right on the right half, back to back.

The figure's frame has x = 0 on the plumb line through the ear, the shoulder,
the hip and the ankle, the face towards -x; y runs down the figure as on the
front and back views, and place() puts it on the sheet at the same scale.
"""

from front_back import HEAD_TOP, place
from hand import RESTING_THUMB, open_hand
from outline import CORNER, Svg, frame

SHOULDER = (0.0, 134.0)
ELBOW = (2.5, 231.0)
WRIST = (-1.5, 306.0)
FOREARM_ANGLE = -3.0  # the forearm hangs a little forward of the elbow


def profile():
    """The body's outline from the crown down the face and the front of the
    body to the toes, along the sole, and up the back to the crown."""
    return [
        (0.0, HEAD_TOP),
        (-13.5, 32.6),
        (-22.5, 39.5),
        (-27.2, 49.0),
        (-28.6, 58.5),
        (-27.4, 64.6),  # root of the nose
        (-29.6, 70.0),
        (-33.0, 76.2),
        (-35.0, 80.0),  # tip of the nose
        (-31.4, 82.4),
        (-28.6, 83.2),
        (-29.4, 86.6),  # upper lip
        (-27.8, 89.0),
        (-28.6, 91.8),  # lower lip
        (-26.6, 94.6),
        (-27.8, 98.8),  # chin
        (-25.0, 102.6),
        (-17.0, 104.6),
        (-14.2, 107.6),  # throat
        (-14.8, 116.0),
        (-16.6, 124.0),
        (-19.4, 130.0),  # top of the breastbone
        (-26.4, 143.0),
        (-32.6, 160.0),
        (-35.0, 174.0),
        (-34.0, 188.0),
        (-30.2, 204.0),
        (-29.0, 222.0),
        (-30.0, 238.0),
        (-30.4, 245.0),
        (-29.0, 248.2, CORNER),  # navel
        (-30.6, 251.0),
        (-30.6, 262.0),
        (-28.0, 283.0),
        (-22.6, 302.0),
        (-22.6, 314.0),
        (-25.4, 333.0),
        (-26.2, 352.0),
        (-24.6, 372.0),
        (-22.2, 388.0),
        (-21.2, 398.0),
        (-22.4, 410.0),  # knee cap
        (-21.2, 421.0),
        (-19.0, 431.0),
        (-18.6, 440.0),
        (-16.6, 460.0),
        (-13.2, 500.0),
        (-10.4, 530.0),
        (-9.6, 543.0),  # front of the ankle
        (-12.6, 548.0),
        (-19.0, 551.6),
        (-30.0, 555.4),
        (-41.0, 559.4),
        (-49.6, 562.4),
        (-55.4, 564.4),
        (-58.2, 567.2),  # big toe
        (-57.0, 570.4),
        (-40.0, 570.8),
        (-14.0, 570.2),
        (8.0, 570.8),
        (15.6, 567.6),  # heel
        (18.4, 560.0),
        (16.2, 550.0),
        (11.8, 540.0),  # Achilles tendon
        (11.0, 525.0),
        (13.6, 505.0),
        (19.6, 480.0),
        (22.2, 462.0),  # calf
        (21.6, 447.0),
        (18.8, 433.0),
        (15.4, 420.0),  # hollow of the knee
        (16.2, 405.0),
        (21.6, 376.0),
        (26.2, 347.0),
        (29.4, 330.0),
        (35.4, 316.0),  # buttock
        (39.0, 299.0),
        (36.8, 283.0),
        (28.4, 268.0),
        (22.0, 250.0),  # small of the back
        (22.8, 226.0),
        (28.4, 196.0),
        (33.6, 172.0),  # shoulder blade
        (31.6, 148.0),
        (26.4, 133.0),
        (21.4, 123.0),
        (18.4, 112.0),  # nape
        (18.0, 101.0),
        (21.0, 90.0),
        (28.6, 77.0),  # back of the head
        (31.0, 63.0),
        (28.4, 47.0),
        (19.6, 35.6),
        (10.0, 31.0),
    ]


def arm():
    """The near arm hanging at the side, inside the body's outline: from the
    nape over the shoulder, down its front, round the hand (seen from its
    back, thumb forward), up its back to the shoulder."""
    front = [
        (18.6, 117.0),  # leaves the nape over the top of the shoulder
        (9.0, 121.6),
        (-3.0, 125.6),
        (-12.0, 131.0),
        (-17.0, 141.0),
        (-18.0, 152.0),
        (-15.6, 178.0),
        (-14.6, 198.0),
        (-12.6, 217.0),
        (-11.0, 231.0),  # bend of the elbow
        (-13.6, 246.0),
        (-13.2, 266.0),
        (-10.8, 292.0),
    ]
    back = [
        (8.4, 292.0),
        (10.6, 271.0),
        (12.2, 250.0),
        (13.8, 233.0),  # point of the elbow
        (15.0, 214.0),
        (17.2, 192.0),
        (20.2, 166.0),
        (20.6, 150.0),
        (19.2, 139.0),  # back of the shoulder, under the trapezius
    ]
    palm = frame(WRIST, FOREARM_ANGLE, v_sign=-1)
    return front + open_hand(palm, RESTING_THUMB) + back


def ear():
    return [(1.4, 66.5), (5.6, 62.6), (10.2, 65.2), (11.6, 72.0), (10.0, 80.0), (6.6, 86.6), (3.0, 86.2), (2.0, 83.0)]


def draw_side(svg):
    svg.curve(profile(), closed=True)
    svg.curve(ear(), width=1.8)
    svg.curve([(4.4, 69.0), (7.6, 68.4), (8.6, 73.0), (6.4, 78.0)], width=1.3)
    svg.ellipse(-31.0, 180.0, 1.8, 1.8, width=1.4)
    svg.curve([(-18.8, 402.0), (-15.6, 411.0), (-17.4, 423.0)], width=1.4)
    svg.curve([(30.6, 326.5), (25.0, 330.0), (19.0, 330.8)], width=1.6)
    svg.curve(arm())


def main(path):
    svg = Svg(800, 600)
    place(svg, 210)
    draw_side(svg)
    svg.end_group()
    place(svg, 590, mirror=True)
    draw_side(svg)
    svg.end_group()
    with open(path, "w") as f:
        f.write(svg.text())


if __name__ == "__main__":
    import sys

    main(sys.argv[1])
