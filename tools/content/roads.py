# The roads' centre lines for a level's RoadNetwork component, read from the road pieces it is built of.
# Not run by itself: make_levels.py puts road_network(pieces) on each level's "Roads" object.
import math

from world import comp

CURVE_STEP_DEG = 15.0  # a curve's centre line gets a point at least every this many degrees
JUNCTION_GAP = 10.0    # m: two straight lines in line with each other this close are one road across a junction


def piece_line(piece):
    """World points [x, y, z] along one road piece's centre line, in the direction it was laid
    (the engine's roadStraight runs along the piece's +z; roadCurve turns towards +x for a positive angle)."""
    f = next(c['fields'] for c in piece['components'] if c['type'] == 'ShapeMesh')
    x0, y0, z0 = piece['position']
    h = math.radians(piece.get('euler', [0, 0, 0])[1])
    fwd, right = (math.sin(h), math.cos(h)), (math.cos(h), -math.sin(h))
    if f['shape'] == 'roadStraight':
        local = [(0.0, 0.0), (0.0, f['length'])]
    elif f['shape'] == 'roadCurve':
        side = -1.0 if f['angle'] < 0 else 1.0
        total = math.radians(abs(f['angle']))
        n = max(1, int(math.ceil(abs(f['angle']) / CURVE_STEP_DEG - 1e-9)))
        r = f['radius']
        local = [(side * r * (1 - math.cos(total * i / n)), r * math.sin(total * i / n)) for i in range(n + 1)]
    else:
        raise ValueError('not a road piece: %s' % piece['name'])
    # (+ 0.0 turns a rounded -0.0 into 0.0)
    return [[round(x0 + lx * right[0] + lz * fwd[0], 3) + 0.0, round(y0, 3) + 0.0, round(z0 + lx * right[1] + lz * fwd[1], 3) + 0.0]
            for lx, lz in local]


def _unit(a, b):
    dx, dz = b[0] - a[0], b[2] - a[2]
    d = math.hypot(dx, dz)
    return (dx / d, dz / d) if d > 1e-9 else (0.0, 0.0)


def _continues(a, b):
    """Whether line b carries on where line a ends: from the same point, or straight on across a junction's gap."""
    end, start = a[-1], b[0]
    gap = math.hypot(start[0] - end[0], start[2] - end[2])
    if gap < 0.01:
        return True
    if gap > JUNCTION_GAP:
        return False
    da, db, dg = _unit(a[-2], a[-1]), _unit(b[0], b[1]), _unit(end, start)
    return da[0] * dg[0] + da[1] * dg[1] > 0.999 and db[0] * dg[0] + db[1] * dg[1] > 0.999


def chained(lines):
    """The lines joined end to start wherever one carries on another, in a fixed order: each line in
    turn takes on the first later line that continues it, until none does."""
    lines = [list(l) for l in lines]
    joined = True
    while joined:
        joined = False
        for a in lines:
            b = next((b for b in lines if b is not a and _continues(a, b)), None)
            if b is not None:
                same = math.hypot(b[0][0] - a[-1][0], b[0][2] - a[-1][2]) < 0.01
                a.extend(b[1:] if same else b)
                lines.remove(b)
                joined = True
                break
    return lines


def is_road_piece(o):
    return any(c['type'] == 'ShapeMesh' and c['fields']['shape'] in ('roadStraight', 'roadCurve') for c in o.get('components', []))


def road_network(objects, lane_offset=2.0):
    """The RoadNetwork component for a level whose roads are the road pieces (world.road objects)
    among `objects`; other objects (junction plates) are passed over."""
    lines = chained([piece_line(o) for o in objects if is_road_piece(o)])
    return comp('RoadNetwork', roads=[{'points': line} for line in lines], laneOffset=lane_offset)
