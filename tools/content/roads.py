"""A level's roads as data for its RoadNetwork component: centre lines with widths, read from the road pieces."""
# Not run by itself: make_levels.py puts road_network(pieces) on each level's "Roads" object, so
# the data never drifts from the roads that are driven on. What a reset puts a stranded car on and
# what the HUD's map draws.
#
# RoadNetwork.roads is a list of {"width": w, "points": [[x, y, z], ...]}: world metres, a road's
# centre line in the order it was laid (straights and curves chained end to start and straight on
# across junction gaps; a closed loop repeats its first point), w the whole road from kerb to kerb.
# A one-point line is a round junction plate of diameter w: the map draws it, a reset passes over it.
import math

from world import comp

LAYER_ROAD = 10
JUNCTION_GAP = 10.0  # m: two straight lines in line with each other this close are one road across a junction


def piece_line(piece):
    """World points [x, y, z] along one road piece's centre line, in the direction it was laid, sampled
    as its mesh is (the engine's roadStraight runs along the piece's +z; roadCurve turns towards +x for
    a positive angle, in `segments` steps)."""
    f = next(c['fields'] for c in piece['components'] if c['type'] == 'ShapeMesh')
    x0, y0, z0 = piece['position']
    h = math.radians(piece.get('euler', [0, 0, 0])[1])
    fwd, right = (math.sin(h), math.cos(h)), (math.cos(h), -math.sin(h))
    if f['shape'] == 'roadStraight':
        local = [(0.0, 0.0), (0.0, f.get('length', 10))]
    elif f['shape'] == 'roadCurve':
        radius, angle = f.get('radius', 20), f.get('angle', 0)
        segments = max(1, f.get('segments', 16))
        side = -1.0 if angle < 0 else 1.0
        total = math.radians(abs(angle))
        local = [(side * radius * (1 - math.cos(total * i / segments)), radius * math.sin(total * i / segments))
                 for i in range(segments + 1)]
    else:
        raise ValueError('not a road piece: %s' % piece['name'])
    # (+ 0.0 turns a rounded -0.0 into 0.0)
    return [[round(x0 + lx * right[0] + lz * fwd[0], 3) + 0.0, round(y0, 3) + 0.0, round(z0 + lx * right[1] + lz * fwd[1], 3) + 0.0]
            for lx, lz in local]


def piece_width(piece):
    """A road piece's width from kerb to kerb, metres."""
    f = next(c['fields'] for c in piece['components'] if c['type'] == 'ShapeMesh')
    return round(f.get('width', 8) + 2 * f.get('kerbWidth', 0.6), 3)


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
    """The lines ({"width", "points"}) joined end to start wherever one carries on another, in a fixed
    order: each line in turn takes on the first later line that continues it, until none does. A
    joined line keeps the wider width."""
    lines = [{'width': l['width'], 'points': list(l['points'])} for l in lines]
    joined = True
    while joined:
        joined = False
        for a in lines:
            b = next((b for b in lines if b is not a and _continues(a['points'], b['points'])), None)
            if b is not None:
                pa, pb = a['points'], b['points']
                same = math.hypot(pb[0][0] - pa[-1][0], pb[0][2] - pa[-1][2]) < 0.01
                pa.extend(pb[1:] if same else pb)
                a['width'] = max(a['width'], b['width'])
                lines.remove(b)
                joined = True
                break
    return lines


def is_road_piece(o):
    return any(c['type'] == 'ShapeMesh' and c['fields']['shape'] in ('roadStraight', 'roadCurve') for c in o.get('components', []))


def is_junction_plate(o):
    return o.get('layer') == LAYER_ROAD and any(c['type'] == 'ShapeMesh' and c['fields']['shape'] == 'box'
                                                 for c in o.get('components', []))


def junction_plate(o):
    size = next(c['fields'] for c in o['components'] if c['type'] == 'ShapeMesh')['size']
    x, y, z = o['position']
    return {'width': round(max(size[0], size[2]), 3), 'points': [[round(x, 3) + 0.0, round(y, 3) + 0.0, round(z, 3) + 0.0]]}


def road_network(objects, lane_offset=2.0):
    """The RoadNetwork component of a level whose roads are the road pieces and junction plates among
    `objects` (placed in world space)."""
    roads = chained([{'width': piece_width(o), 'points': piece_line(o)} for o in objects if is_road_piece(o)])
    plates = [junction_plate(o) for o in objects if is_junction_plate(o)]
    return comp('RoadNetwork', roads=roads + plates, laneOffset=lane_offset)
