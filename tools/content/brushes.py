"""Writes paint mode's brush pictures: white shapes on transparent RGBA (the paint colour tints them),
with soft anti-aliased edges, and a Texture resource for each; the same bytes on every run.

Each picture is a signed distance field drawn at SIZE x SIZE: negative inside the shape, in units of
the picture's half width (the picture spans -1..1, y up). The edge pixel's alpha is the part of the
pixel the shape covers, worked out from the distance, so edges stay soft at any stamp size.

BRUSHES is the catalogue as data (category, name, free or collected) in display order; paint mode's
catalogue asset (content/resources/Content/Paint.json, "Content/Paint") is built from it. A free brush is open from the start; the others are unlocked by
picking them up in the world. Free brushes come first in each category, so a category's first
locked index is the number of its free brushes.
"""
import json
import math
import os

from level_hud import CONTENT, _png

SIZE = 128  # pixels, square; a power of two so the stamp's mipmaps stay even
PIXEL = 2.0 / SIZE  # one pixel in picture units
STROKE = 0.09  # half width of the letters' and lines' strokes, picture units

# Category folder (pictures) -> resource folder, in display order.
CATEGORIES = (("shapes", "Shapes"), ("flames_stripes", "FlamesStripes"),
              ("numbers_letters", "NumbersLetters"), ("emblems", "Emblems"))

# Category folder -> the name paint mode shows. The folder is also the category's id in the stored
# unlock keys, so it never changes once released.
CATEGORY_NAMES = {"shapes": "Shapes", "flames_stripes": "Flames & Stripes", "numbers_letters": "Numbers & Letters",
                  "emblems": "Emblems"}


# ---- distance primitives: each takes a point (x, y) and gives the signed distance ----------------

def _length(x, y):
    return math.sqrt(x * x + y * y)


def circle(cx, cy, r):
    return lambda x, y: _length(x - cx, y - cy) - r


def round_box(cx, cy, hx, hy, r=0.0):
    """A box of half sizes hx, hy with corners rounded by r (inside the half sizes)."""
    def d(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        return _length(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def polygon(points):
    """A closed polygon, either winding; the distance is exact to its edges."""
    pts = [(float(a), float(b)) for a, b in points]

    def d(x, y):
        best = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        sign = 1.0
        j = len(pts) - 1
        for i in range(len(pts)):
            (xi, yi), (xj, yj) = pts[i], pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            bx, by = wx - ex * t, wy - ey * t
            best = min(best, bx * bx + by * by)
            c1, c2, c3 = y >= yi, y < yj, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)
    return d


def segment(ax, ay, bx, by, w=STROKE):
    """A stroke of half width w with round ends."""
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / ee))
        return _length(x - ax - ex * t, y - ay - ey * t) - w
    return d


def polyline(points, w=STROKE):
    return union(*[segment(a[0], a[1], b[0], b[1], w) for a, b in zip(points, points[1:])])


def arc(cx, cy, r, start, end, w=STROKE):
    """A stroke along the circle from angle start to end (degrees, counter-clockwise), round ends."""
    a0, a1 = math.radians(start), math.radians(end)
    span = (a1 - a0) % (2 * math.pi) or 2 * math.pi
    ends = ((cx + r * math.cos(a0), cy + r * math.sin(a0)), (cx + r * math.cos(a1), cy + r * math.sin(a1)))

    def d(x, y):
        px, py = x - cx, y - cy
        if (math.atan2(py, px) - a0) % (2 * math.pi) <= span:
            return abs(_length(px, py) - r) - w
        return min(_length(x - ex, y - ey) for ex, ey in ends) - w
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def outline(shape, w):
    """The shape's edge as a line of half width w, centred on the edge."""
    return lambda x, y: abs(shape(x, y)) - w


def regular(n, r, turn=90.0, inner=None):
    """A regular polygon of n corners at radius r, the first at angle `turn`; with `inner`, a star
    whose dents sit at that radius."""
    pts = []
    for i in range(n):
        a = math.radians(turn + 360.0 * i / n)
        pts.append((r * math.cos(a), r * math.sin(a)))
        if inner is not None:
            a = math.radians(turn + 360.0 * (i + 0.5) / n)
            pts.append((inner * math.cos(a), inner * math.sin(a)))
    return polygon(pts)


# ---- the pictures ---------------------------------------------------------------------------------

def _heart():
    lobes = union(circle(-0.36, 0.3, 0.42), circle(0.36, 0.3, 0.42))
    return union(lobes, polygon([(-0.75, 0.16), (0.75, 0.16), (0.0, -0.82)]))


def _tongue(x0, y0, r, length, bend):
    """A flame's tongue: a round foot of radius r at (x0, y0) narrowing to a point `length` above,
    its tip leaning `bend` to the side."""
    right, left = [], []
    for i in range(21):
        h = i / 20.0
        xc, w = x0 + bend * h * h, r * (1.0 - h) ** 1.4
        right.append((xc + w, y0 + h * length))
        left.append((xc - w, y0 + h * length))
    return union(polygon(right + left[-2::-1]), circle(x0, y0, r))  # the tip once


def _flame():
    return union(_tongue(0.0, -0.4, 0.45, 1.3, 0.15), _tongue(-0.26, -0.22, 0.26, 0.9, -0.3),
                 _tongue(0.28, -0.26, 0.25, 0.78, 0.32))


def _stripes():
    bar = lambda off: polygon([(-0.9 + off, -0.85), (-0.62 + off, -0.85), (-0.1 + off, 0.85), (-0.38 + off, 0.85)])
    return union(bar(0.0), bar(0.5), bar(1.0))


def _chevrons():
    chevron = lambda y: polygon([(-0.8, y), (0.0, y + 0.55), (0.8, y), (0.8, y - 0.3), (0.0, y + 0.25), (-0.8, y - 0.3)])
    return union(chevron(-0.35), chevron(0.35))


def _wave():
    pts = [(-0.85 + 1.7 * i / 40, 0.35 * math.sin(math.pi * 2 * i / 20)) for i in range(41)]
    return union(polyline([(x, y + 0.4) for x, y in pts], 0.1), polyline([(x, y - 0.4) for x, y in pts], 0.1))


def _checker():
    cells = [round_box(-0.6 + 0.4 * i, -0.6 + 0.4 * j, 0.2, 0.2) for i in range(4) for j in range(4) if (i + j) % 2 == 0]
    return union(*cells)


def _bolt(scale=1.0):
    pts = [(0.18, 0.9), (-0.5, -0.08), (-0.04, -0.08), (-0.22, -0.9), (0.5, 0.12), (0.04, 0.12)]
    return polygon([(x * scale, y * scale) for x, y in pts])


def _shield():
    side = [(0.7 * math.cos(math.radians(a)), 0.1 + 0.95 * math.sin(math.radians(a))) for a in range(0, -91, -10)]
    body = polygon([(-0.7, 0.8), (0.7, 0.8)] + side + [(-x, y) for x, y in reversed(side)][1:])
    return cut(body, outline(lambda x, y: body(x, y) + 0.17, 0.045))


def _crown():
    return union(polygon([(-0.75, -0.5), (0.75, -0.5), (0.85, 0.45), (0.42, 0.02), (0.0, 0.62),
                          (-0.42, 0.02), (-0.85, 0.45)]),
                 circle(-0.85, 0.55, 0.1), circle(0.0, 0.72, 0.1), circle(0.85, 0.55, 0.1),
                 round_box(0.0, -0.66, 0.75, 0.09, 0.03))


def _sun():
    rays = [segment(0.56 * math.cos(a), 0.56 * math.sin(a), 0.86 * math.cos(a), 0.86 * math.sin(a), 0.07)
            for a in (math.radians(30.0 * i) for i in range(12))]
    return union(circle(0.0, 0.0, 0.4), *rays)


def _target():
    return union(outline(circle(0.0, 0.0, 0.8), 0.08), outline(circle(0.0, 0.0, 0.48), 0.08), circle(0.0, 0.0, 0.18))


def _arrow():
    return polygon([(-0.85, 0.2), (0.15, 0.2), (0.15, 0.55), (0.85, 0.0), (0.15, -0.55), (0.15, -0.2), (-0.85, -0.2)])


# Glyphs from strokes in a box about 1.0 wide and 1.6 high.
_GLYPHS = {
    "Digit0": lambda: outline(round_box(0.0, 0.0, 0.42, 0.72, 0.42), STROKE),
    "Digit1": lambda: union(polyline([(-0.28, 0.5), (0.02, 0.76), (0.02, -0.76)]), segment(-0.3, -0.76, 0.34, -0.76)),
    "Digit2": lambda: union(arc(0.0, 0.36, 0.38, -40, 165), polyline([(0.29, 0.12), (-0.42, -0.76), (0.44, -0.76)])),
    "Digit3": lambda: union(arc(0.0, 0.4, 0.34, -90, 160), arc(0.0, -0.36, 0.4, -160, 90)),
    "Digit4": lambda: union(polyline([(0.22, -0.78), (0.22, 0.76), (-0.46, -0.3), (0.46, -0.3)])),
    "Digit7": lambda: polyline([(-0.42, 0.76), (0.44, 0.76), (-0.08, -0.78)]),
    "Digit8": lambda: union(outline(circle(0.0, 0.42, 0.32), STROKE), outline(circle(0.0, -0.34, 0.4), STROKE)),
    "LetterA": lambda: union(polyline([(-0.52, -0.78), (0.0, 0.78), (0.52, -0.78)]), segment(-0.3, -0.16, 0.3, -0.16)),
    "LetterZ": lambda: polyline([(-0.44, 0.76), (0.46, 0.76), (-0.46, -0.76), (0.46, -0.76)]),
}

_PICTURES = {
    "Circle": lambda: circle(0.0, 0.0, 0.82),
    "Ring": lambda: outline(circle(0.0, 0.0, 0.7), 0.14),
    "Square": lambda: round_box(0.0, 0.0, 0.75, 0.75, 0.12),
    "Triangle": lambda: regular(3, 0.9, turn=90.0),
    "Star": lambda: regular(5, 0.92, turn=90.0, inner=0.4),
    "Heart": _heart,
    "Diamond": lambda: polygon([(0.0, 0.9), (0.6, 0.0), (0.0, -0.9), (-0.6, 0.0)]),
    "Hexagon": lambda: regular(6, 0.86, turn=0.0),
    "Flame": _flame,
    "Stripes": _stripes,
    "Chevrons": _chevrons,
    "Zigzag": lambda: polyline([(-0.85, -0.3), (-0.5, 0.3), (-0.15, -0.3), (0.2, 0.3), (0.55, -0.3), (0.85, 0.2)], 0.1),
    "Wave": _wave,
    "RacingStripes": lambda: union(round_box(-0.3, 0.0, 0.18, 0.92), round_box(0.3, 0.0, 0.18, 0.92)),
    "Checker": _checker,
    "Shield": _shield,
    "Crown": _crown,
    "Bolt": _bolt,
    "Sun": _sun,
    "Target": _target,
    "Cross": lambda: union(round_box(0.0, 0.0, 0.22, 0.82, 0.04), round_box(0.0, 0.0, 0.82, 0.22, 0.04)),
    "Arrow": _arrow,
}
_PICTURES.update(_GLYPHS)

# The catalogue: (category folder, brush name, free) in display order, free brushes first.
BRUSHES = (
    ("shapes", "Circle", True), ("shapes", "Star", True), ("shapes", "Heart", True),
    ("shapes", "Ring", False), ("shapes", "Square", False), ("shapes", "Triangle", False),
    ("shapes", "Diamond", False), ("shapes", "Hexagon", False),
    ("flames_stripes", "Flame", True), ("flames_stripes", "Stripes", True), ("flames_stripes", "RacingStripes", True),
    ("flames_stripes", "Chevrons", False), ("flames_stripes", "Zigzag", False), ("flames_stripes", "Wave", False),
    ("flames_stripes", "Checker", False),
    ("numbers_letters", "Digit1", True), ("numbers_letters", "Digit2", True), ("numbers_letters", "Digit3", True),
    ("numbers_letters", "Digit0", False), ("numbers_letters", "Digit4", False), ("numbers_letters", "Digit7", False),
    ("numbers_letters", "Digit8", False), ("numbers_letters", "LetterA", False), ("numbers_letters", "LetterZ", False),
    ("emblems", "Bolt", True), ("emblems", "Target", True), ("emblems", "Cross", True),
    ("emblems", "Shield", False), ("emblems", "Crown", False), ("emblems", "Sun", False), ("emblems", "Arrow", False),
)


def picture_file(category, name):
    """The picture's path under content/."""
    return "textures/brushes/%s/%s.png" % (category, _snake(name))


def resource_path(category, name):
    """The Texture resource's loadable path (without .json) under content/resources/."""
    return "Textures/Brushes/%s/%s" % (dict(CATEGORIES)[category], name)


def _snake(name):
    return "".join(("_" + c.lower()) if c.isupper() and i else c.lower() for i, c in enumerate(name)) \
        .replace("digit", "digit_").replace("letter", "letter_").replace("__", "_")


def render(shape, size=SIZE):
    """The PNG bytes of a distance shape: white, with alpha the covered part of each pixel."""
    px = 2.0 / size
    alpha = []
    for row in range(size):
        y = 1.0 - (row + 0.5) * px
        alpha.append(bytes(max(0, min(255, int(round((0.5 - shape(-1.0 + (col + 0.5) * px, y) / px) * 255))))
                           for col in range(size)))
    return _png(size, size, lambda x, y: (255, 255, 255, alpha[y][x]))


def free_counts():
    """Each category's number of free brushes (its first locked index), refusing a table in which a
    collected brush comes before a free one: the catalogue can only say "free below an index"."""
    counts = {}
    for category, name, free in BRUSHES:
        if category not in dict(CATEGORIES):
            raise ValueError("brush %s: unknown category %s" % (name, category))
        taken = counts.setdefault(category, [0, 0])
        if free and taken[1]:
            raise ValueError("brush %s: a free brush after a collected one in %s" % (name, category))
        taken[0 if free else 1] += 1
    return {category: free for category, (free, _locked) in counts.items()}


def write_brushes(content=CONTENT):
    """Writes every brush picture and its Texture resource."""
    free_counts()
    for category, name, _free in BRUSHES:
        png = os.path.join(content, picture_file(category, name))
        os.makedirs(os.path.dirname(png), exist_ok=True)
        with open(png, "wb") as f:
            f.write(render(_PICTURES[name]()))
        res = os.path.join(content, "resources", resource_path(category, name) + ".json")
        os.makedirs(os.path.dirname(res), exist_ok=True)
        with open(res, "w") as f:
            # Clamped: a stamp's footprint ends at the picture's edge instead of repeating it.
            json.dump({"asset": "Texture", "fields": {"file": picture_file(category, name), "filterMode": 1,
                                                      "wrapMode": 1}}, f, indent=1)
            f.write("\n")


def catalogue():
    """The brush catalogue asset: per category its name, id, icon (its first brush), first locked
    index and brushes in display order."""
    free = free_counts()
    categories = []
    for category, _resources in CATEGORIES:
        brushes = [resource_path(c, name) for c, name, _free in BRUSHES if c == category]
        if not brushes:
            continue
        categories.append({"name": CATEGORY_NAMES[category], "id": category, "icon": brushes[0],
                           # All free: -1, the catalogue's "every brush is free".
                           "lockedFrom": free[category] if free[category] < len(brushes) else -1,
                           "brushes": brushes})
    return {"asset": "PaintSettings", "fields": {"categories": categories}}


def write_catalogue(content=CONTENT):
    path = os.path.join(content, "resources", "Content", "Paint.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(catalogue(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write_brushes()
    write_catalogue()
    print(len(BRUSHES), "brush pictures written under", os.path.join(CONTENT, "textures", "brushes"))
