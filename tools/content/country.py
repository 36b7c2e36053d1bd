"""The road layouts of levels 2 (the hills) and 3 (the coast) as data, and the geometry that lays them."""
# Not run by itself: make_levels.py builds each level's world from one of these layouts.
#
# A road is laid like a pen on paper: from a start pose (x, z, heading in degrees, 0 along +z and
# 90 along +x) a list of steps, each carrying on where the last one ended:
#   ('S', length)           a straight of that many metres;
#   ('J',)                  a junction: a gap of one road width (a junction plate fills it);
#   ('C', radius, angle)    a curve of that radius, turning right for a positive angle (degrees).
# A closed loop ends where it began. World metres; every straight here runs along x or z, so the
# junction plates are square and axis aligned.
import math

HALF = 4.6   # half a road: 4 m of lanes and a 0.6 m kerb (the town's roads too)
GAP = 2 * HALF


def forward(h):
    r = math.radians(h)
    return (math.sin(r), math.cos(r))


def right_of(h):
    r = math.radians(h)
    return (math.cos(r), -math.sin(r))


def _r(v):
    return round(v, 3) + 0.0


class Laid:
    """One road laid from its steps: its pieces, junction centres and centre-line samples."""

    def __init__(self, name, start, steps, closed=False):
        self.name = name
        self.closed = closed
        self.pieces = []     # ('S', a, b) or ('C', (x, z), heading, radius, angle), in laying order
        self.junctions = []  # (x, z) of each 'J' step's middle
        self.samples = []    # (x, z, heading) along the centre line, in laying order
        self.curves = []     # (index of the step, start pose, end pose, angle, length of the straight before, after)
        x, z, h = start
        self.samples.append((x, z, h))
        for step in steps:
            kind = step[0]
            if kind in ('S', 'J'):
                length = step[1] if kind == 'S' else GAP
                f = forward(h)
                nx, nz = x + f[0] * length, z + f[1] * length
                if kind == 'S':
                    self.pieces.append(('S', (_r(x), _r(z)), (_r(nx), _r(nz))))
                else:
                    self.junctions.append((_r((x + nx) / 2), _r((z + nz) / 2)))
                x, z = nx, nz
                self.samples.append((x, z, h))
            else:
                radius, angle = step[1], step[2]
                self.pieces.append(('C', (_r(x), _r(z)), h % 360, radius, angle))
                side = 1.0 if angle > 0 else -1.0
                rx, rz = right_of(h)
                cx, cz = x + side * radius * rx, z + side * radius * rz  # the turn's centre
                start_pose = (x, z, h)
                n = max(1, int(abs(angle) // 15))
                a0 = math.atan2(x - cx, z - cz)
                for i in range(1, n + 1):
                    a = a0 + math.radians(angle) * i / n
                    self.samples.append((cx + radius * math.sin(a), cz + radius * math.cos(a), (h + angle * i / n) % 360))
                x, z, h = self.samples[-1]
                self.curves.append((len(self.pieces) - 1, start_pose, (x, z, h), angle))
        if closed:
            sx, sz, _ = start
            assert math.hypot(x - sx, z - sz) < 1e-6, '%s does not close: ends at (%.3f, %.3f)' % (name, x, z)
        # the straight run before and after each curve (0 where a curve meets a curve)
        lengths = []
        for p in self.pieces:
            lengths.append(math.hypot(p[2][0] - p[1][0], p[2][1] - p[1][1]) if p[0] == 'S' else 0.0)
        out = []
        for (i, a, b, angle) in self.curves:
            before = lengths[i - 1] if i > 0 else (lengths[-1] if closed else 0.0)
            after = lengths[i + 1] if i + 1 < len(lengths) else (lengths[0] if closed else 0.0)
            out.append((i, a, b, angle, before, after))
        self.curves = out

    def lane(self, offset, reverse=False):
        """(x, z) points of the lane `offset` metres right of the centre line, driven in laying order
        or against it; consecutive repeats dropped (a closed loop does not repeat its first point)."""
        pts = []
        samples = list(reversed(self.samples)) if reverse else self.samples
        for x, z, h in samples:
            h = (h + 180) % 360 if reverse else h
            rx, rz = right_of(h)
            p = (_r(x + offset * rx), _r(z + offset * rz))
            if not pts or math.hypot(p[0] - pts[-1][0], p[1] - pts[-1][1]) > 0.01:
                pts.append(p)
        if self.closed and math.hypot(pts[0][0] - pts[-1][0], pts[0][1] - pts[-1][1]) < 0.01:
            pts.pop()
        return pts

    def segments(self):
        """The centre line's (x0, z0, x1, z1) pieces, for keeping props off the road."""
        return [(a[0], a[1], b[0], b[1]) for a, b in zip(self.samples, self.samples[1:])]


def loop_length(points):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:] + points[:1]))


def distance_to_segment(x, z, s):
    x0, z0, x1, z1 = s
    dx, dz = x1 - x0, z1 - z0
    d2 = dx * dx + dz * dz
    t = 0.0 if d2 < 1e-9 else max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / d2))
    return math.hypot(x - (x0 + t * dx), z - (z0 + t * dz))


# ---------------------------------------------------------------------------------------------
# Level 2, the hills: a valley loop with a dog-leg in its south-east corner, a valley road north to
# south through it, a ridge road from the loop's west side to the valley road, and a spur east to
# a mountain lake. Hill ridges close the valley in.

HILLS = {
    'kind': 'day',
    'loops': [('Valley', (-80, -60, 0), [
        ('S', 55.4), ('J',), ('S', 35.4),                   # west side, the ridge road's junction at z = 0
        ('C', 30, 90),
        ('S', 45.4), ('J',), ('S', 45.4),                   # north side, the valley road's junction at x = 0
        ('C', 30, 90),
        ('S', 25.4), ('J',), ('S', 25.4),                   # east side, the lake spur's junction at z = 10
        ('C', 20, -90), ('C', 20, 90),                      # the dog-leg
        ('C', 30, 90),
        ('S', 85.4), ('J',), ('S', 45.4),                   # south side, the valley road's junction at x = 0
        ('C', 30, 90)])],
    'roads': [('ValleyRoad', (0, -90 + HALF, 0), [('S', 90 - GAP), ('J',), ('S', 70 - GAP)]),
              ('RidgeRoad', (-80 + HALF, 0, 90), [('S', 80 - GAP)]),
              ('LakeSpur', (80 + HALF, 10, 90), [('S', 140 - 80 - HALF)])],
    # junction plates: (name, x, z, the closed side of a T or None for a crossing)
    'junctions': [('TWest', -80, 0, 'west'), ('TNorth', 0, 70, 'north'), ('TEast', 80, 10, 'west'),
                  ('TSouth', 0, -90, 'south'), ('TValley', 0, 0, 'east')],
    # the lake east of the loop, its boat ramp going down from its west bank at the spur's end
    'water': {'name': 'Lake', 'rect': (140.0, 200.0, -30.0, 50.0), 'ramp_side': -1, 'ramp_z': 10.0, 'shore': True},
    # gas stations: (name, x, z of the road's edge in front of it, heading from the road out to it)
    'stations': [('GasStationWest', -80 - HALF, -30, 270), ('GasStationNorth', -25, 70 + HALF, 0)],
    # siren places away from the start points, so no car starts inside the pick-up
    'siren': [(0, -68), (-62, 0), (130, 10), (25, 70)],
    # (x, z, heading): in the right-hand lane of the valley road, the ridge road and the lake spur
    'starts': [(2, -45, 0), (-40, -2, 90), (-2, 40, 180), (110, 12, 270)],
}

# ---------------------------------------------------------------------------------------------
# Level 3, the coast: a loop with a jog on its north side and the coast road as its east side, a
# beach road west to east across it to a slipway into the sea, and a south road from the loop to
# the beach road. The sea fills the east of the world; sea cliffs close the rest.

COAST = {
    'kind': 'desert',
    'loops': [('Coast', (-100, -55, 0), [
        ('S', 50.4), ('J',), ('S', 50.4),                   # west side, the beach road's junction at z = 0
        ('C', 25, 90),
        ('S', 60), ('C', 15, -90), ('C', 15, 90),          # north side with its jog over the dune
        ('S', 40), ('C', 15, 90), ('C', 15, -90), ('S', 10),
        ('C', 25, 90),
        ('S', 50.4), ('J',), ('S', 50.4),                   # the coast road, the crossing at z = 0
        ('C', 25, 90),
        ('S', 80.4), ('J',), ('S', 80.4),                   # south side, the south road's junction at x = 10
        ('C', 25, 90)])],
    'roads': [('BeachRoad', (-100 + HALF, 0, 90), [('S', 110 - GAP), ('J',), ('S', 110 - GAP)]),
              ('SouthRoad', (10, -80 + HALF, 0), [('S', 80 - GAP)]),
              ('Slipway', (120 + HALF, 0, 90), [('S', 150 - 120 - HALF)])],
    'junctions': [('TWest', -100, 0, 'west'), ('TBeach', 10, 0, 'north'), ('Crossing', 120, 0, None),
                  ('TSouth', 10, -80, 'south')],
    # the sea: everything east of the beach; the slipway goes down into it from the shore
    'water': {'name': 'Sea', 'rect': (150.0, 300.0, -300.0, 300.0), 'ramp_side': -1, 'ramp_z': 0.0, 'shore': False},
    'stations': [('GasStationCoast', 120 - HALF, -30, 270), ('GasStationSouth', -40, -80 - HALF, 180)],
    'siren': [(10, -62), (-75, 0), (90, 0), (35, 110)],
    'starts': [(12, -40, 0), (-40, -2, 90), (60, 2, 270), (8, -30, 180)],
}

LAYOUTS = {'Level2': HILLS, 'Level3': COAST}


def lay(layout):
    """Every road of a layout laid: the loops first, then the open roads."""
    return ([Laid(n, s, steps, closed=True) for n, s, steps in layout['loops']] +
            [Laid(n, s, steps) for n, s, steps in layout['roads']])
