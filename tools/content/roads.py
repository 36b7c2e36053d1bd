"""The level's road data for the HUD's map: road_map(roots) gives the root "RoadMap" with its RoadNetwork."""
# Not run by itself: make_levels.py calls road_map() with each level's roots. It reads the road
# pieces the level already has (the children of "LevelWorld/Roads"), so the map never drifts from
# the roads that are driven on.
#
# RoadNetwork.roads is a list of {"width": w, "points": [[x, z], ...]}: world metres, the centre
# line in driving order, w the whole road from kerb to kerb. A one-point line is a round plate of
# diameter w (a junction).

import math

LAYER_ROAD = 10


def _yaw_point(origin, heading, lx, lz):
    """World (x, z) of a piece's local (lx, lz): +z forward, heading in degrees turning right (to +x)."""
    h = math.radians(heading)
    return [round(origin[0] + lx * math.cos(h) + lz * math.sin(h), 3) + 0.0,
            round(origin[1] - lx * math.sin(h) + lz * math.cos(h), 3) + 0.0]


def _piece_line(o):
    """The line of one road piece, or None when the object is no road."""
    fields = next((c['fields'] for c in o.get('components', []) if c['type'] == 'ShapeMesh'), None)
    if fields is None:
        return None
    pos = o.get('position', [0, 0, 0])
    origin = (pos[0], pos[2])
    heading = o.get('euler', [0, 0, 0])[1]
    kind = fields['shape']
    if kind in ('roadStraight', 'roadCurve'):
        width = round(fields.get('width', 8) + 2 * fields.get('kerbWidth', 0.6), 3)
        if kind == 'roadStraight':
            local = [(0, 0), (0, fields.get('length', 10))]
        else:
            # the mesh's own sampling of the arc (mesh_shapes.cpp RoadCurve)
            radius, angle = fields.get('radius', 20), fields.get('angle', 0)
            segments = max(1, fields.get('segments', 16))
            side = -1 if angle < 0 else 1
            total = math.radians(abs(angle))
            local = [(side * radius * (1 - math.cos(total * i / segments)), radius * math.sin(total * i / segments))
                     for i in range(segments + 1)]
        return {'width': width, 'points': [_yaw_point(origin, heading, lx, lz) for lx, lz in local]}
    if kind == 'box' and o.get('layer') == LAYER_ROAD:
        size = fields['size']
        return {'width': round(max(size[0], size[2]), 3), 'points': [[round(origin[0], 3), round(origin[1], 3)]]}
    return None


def road_lines(roads):
    """The lines of the road pieces that are direct children of the object `roads`."""
    lines = []
    for piece in roads.get('children', []):
        line = _piece_line(piece)
        if line:
            lines.append(line)
    return lines


def road_map(roots):
    """The root "RoadMap" of a level whose roots are `roots` (its roads under "LevelWorld/Roads")."""
    world = next(o for o in roots if o.get('name') == 'LevelWorld')
    roads = next(o for o in world['children'] if o.get('name') == 'Roads')
    assert 'position' not in roads and 'euler' not in roads, 'the road pieces are placed in world space'
    return {'name': 'RoadMap', 'components': [{'type': 'RoadNetwork', 'fields': {'roads': road_lines(roads)}}]}
