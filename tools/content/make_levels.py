# Writes the driving levels (Level1 the town, Level2 the hills, Level3 the coast) and the world prefabs they use.
# Run from anywhere: python3 tools/content/make_levels.py. The output is the same on every run.
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from world import (LAYER_PLAYER, LAYER_ROAD, LAYER_TRAFFIC, RESOURCES, SCENES, SKY, W, box_collider, building, cactus,  # noqa: E402
                   camera, comp, env, mask, mat, obj, rend, road, rock, shape, start_points, sun, tree, write_json)
from world import day_sun, night_lamp  # noqa: E402  every level's sun and its day, the lamps that light at dusk
from world import LAYER_TUNING  # noqa: E402  the car's parts, which the camera's wall clip passes over

from level_hud import session_roots  # noqa: E402  the HUD's generator: roots "Main" and "Canvas" of a driving level
from roads import road_network  # noqa: E402  the roads' centre lines, for resets and maps
import country  # noqa: E402  the road layouts of levels 2 and 3
from environment import TOWN, dress_level  # noqa: E402  water, screens, figures and view distances
from races import add_races  # noqa: E402  checkpoint races: gates, entry points, their HUD and owner
import missions  # noqa: E402  the missions placed in each level
import country_missions  # noqa: E402  the missions and races of levels 2 and 3
from brush_pickups import brush_pickup  # noqa: E402  the sign that unlocks a brush when driven through

PLAYER_MASK = mask(LAYER_PLAYER)


def kept_roots(level_name, names):
    """Roots other generators own, taken over unchanged from the scene as it stands."""
    path = os.path.join(SCENES, level_name + '.json')
    if not os.path.exists(path):
        return []
    return [o for o in json.load(open(path))['objects'] if o['name'] in names]


def world_camera():
    # WallClip after the rig: a ray from over the car's roof to where the rig put the camera stops
    # it in front of the first wall (the session gives it the car). Its layers are the rig's.
    clip = comp('WallClip', targetOffset=[0, 1.8, 0], wallOffset=0.3,
                layerMask=0xffffffff & ~mask(LAYER_PLAYER, LAYER_TUNING, LAYER_TRAFFIC))
    return camera('WorldCamera', [0, 2.2, -6.5], [10, 0, 0], fov=60, far=700,
                  extra=[comp('VehicleCamera', cameraMode=0), clip, comp('PostEffect', saturation=1)])


# ---------------------------------------------------------------------------------------------
# Level 1: the town. A ring road (centre lines at ±60 with curves of radius 20 at the corners),
# a main street (x = 0) and a cross street (z = 0) through it, a spur west to a lake.

RING = 60.0
CURVE = 20.0
HALF = 4.6         # half the road: 4 m of lanes and a 0.6 m kerb
LANE = 2.0         # lane centre from the road's centre line
ROAD_Y = 0.02
KERB_TOP = 0.12    # kerb tops and pavements
LAKE = (-150.0, -96.0, -40.0, 40.0)  # x0, x1, z0, z1
LAKE_BED = -3.0
WATER_Y = -0.5
SPUR_END = -96.0

# Start points: main street and cross street, never on the ring where traffic runs.
TOWN_STARTS = [(LANE, 0, -30, 0), (30, 0, -LANE, 90), (-LANE, 0, 30, 180), (-30, 0, LANE, 270)]
# Two races (races.py): clockwise round the ring; and the south-west loop through the cross street,
# the ring's west and south sides and the main street. Gates sit on the roads' centre lines.
TOWN_RACES = [
    {'name': 'Ring Run', 'laps': 2, 'start': (22, -60, 270),
     'gates': [(-25, -60, 270), (-60, -22, 0), (-60, 25, 0), (-22, 60, 90), (25, 60, 90), (60, 22, 180), (60, -25, 180), (8, -60, 270)]},
    {'name': 'West Loop', 'laps': 2, 'start': (-14, 0, 270),
     'gates': [(-40, 0, 270), (-60, -22, 180), (-22, -60, 90), (0, -30, 0), (-8, 0, 270)]},
]

TM = {}


def lake_warning():
    """The spur ends in the lake: amber beacons blink at the top of the boat ramp, a flashing light
    over them, and a warning sign lights up while the player drives down the spur."""
    root = '/LevelWorld/LakeWarning'
    ramp_top = LAKE[1] + 2.5
    kids = []
    for i, z in enumerate((-5.2, 5.2)):
        lamp = obj('Lamp', [0, 1.3, 0], comps=[shape('box', size=[0.32, 0.32, 0.32]), rend(TM['amber'], shadows=False)])
        kids.append(obj('Beacon%d' % i, [ramp_top, KERB_TOP, z],
                        comps=[comp('Povorot', speed=0.45, target='%s/Beacon%d/Lamp' % (root, i))],
                        children=[box('Post', [0, 0.6, 0], [0.12, 1.2, 0.12], TM['metal']), lamp]))
    kids.append(obj('Flash', [ramp_top, 2.2, 0], comps=[comp('Light', type=2, color=[1, 0.6, 0.12, 1], intensity=1.6, range=14),
                                                         comp('LightBlinker', duration=0.45)]))
    glow = obj('Glow', [0, 2.3, 0.05], comps=[shape('box', size=[1.5, 0.75, 0.02]), rend(TM['amber'], shadows=False)])
    sign = obj('Sign', [ramp_top + 14, KERB_TOP, -6.2], [0, 90, 0],
               children=[box('Post', [0, 1.15, 0], [0.14, 2.3, 0.14], TM['metal']),
                         box('Board', [0, 2.3, 0], [1.7, 0.9, 0.08], TM['warnBoard']), glow])
    zone = obj('Approach', [ramp_top + 16, 1.5, 0], comps=[box_collider([26, 3, 9], trigger=True),
                                                            comp('TriggeredObject', triggeredObjects=['%s/Sign/Glow' % root])])
    return obj('LakeWarning', children=kids + [sign, zone])


def town_materials():
    TM['marking'] = mat('World/PumpMarking', 'Standard', [0.95, 0.75, 0.15, 1], {'_Glossiness': 0.2}, [0.35, 0.25, 0.02, 1])
    TM['lampGlow'] = mat('World/LampGlow', 'Standard', [1, 0.9, 0.7, 1], None, [1.6, 1.3, 0.8, 1])
    TM['metal'] = mat('World/PoleMetal', 'Standard', [0.3, 0.32, 0.34, 1], {'_Glossiness': 0.5, '_Metallic': 0.6})
    TM['red'] = mat('World/SignalRed', 'Standard', [0.9, 0.1, 0.08, 1], None, [1.4, 0.1, 0.05, 1])
    TM['green'] = mat('World/SignalGreen', 'Standard', [0.1, 0.3, 0.12, 1], {'_Glossiness': 0.6})
    TM['canopy'] = mat('World/StationCanopy', 'Standard', [0.92, 0.9, 0.86, 1], {'_Glossiness': 0.2})
    TM['stripe'] = mat('World/StationStripe', 'Standard', [0.85, 0.3, 0.12, 1], {'_Glossiness': 0.3})
    TM['pump'] = mat('World/Pump', 'Standard', [0.88, 0.4, 0.14, 1], {'_Glossiness': 0.4})
    TM['siren'] = mat('World/SirenOrb', 'Standard', [0.2, 0.4, 1, 1], {'_Glossiness': 0.8}, [0.4, 0.8, 2.0, 1])
    TM['line'] = mat('World/LaneLine', 'Standard', [0.95, 0.9, 0.72, 1], {'_Glossiness': 0.2}, [0.12, 0.11, 0.08, 1])
    TM['amber'] = mat('World/AmberGlow', 'Standard', [1, 0.62, 0.1, 1], None, [1.8, 0.9, 0.1, 1])
    TM['warnBoard'] = mat('World/WarningBoard', 'Standard', [0.95, 0.78, 0.12, 1], {'_Glossiness': 0.3})
    TM['lakeBed'] = mat('World/LakeBed', 'Standard', [0.36, 0.33, 0.24, 1], {'_Glossiness': 0.05})
    TM['tyre'] = 'Materials/Cars/Tyre'
    TM['rim'] = 'Materials/Cars/Rim'
    TM['glass'] = 'Materials/Cars/Glass'
    TM['trim'] = 'Materials/Cars/Trim'
    TM['head'] = 'Materials/Cars/HeadLamp'
    TM['tail'] = 'Materials/Cars/TailLamp'
    TM['paint'] = [mat('World/Traffic%s' % n, 'Standard (Specular setup)', c, {'_Glossiness': 0.7})
                   for n, c in (('Cream', [0.92, 0.85, 0.66, 1]), ('Teal', [0.16, 0.5, 0.5, 1]), ('Plum', [0.5, 0.2, 0.3, 1]))]


def box(name, pos, size, material, collide=False, shadows=True, euler=None, **extra):
    comps = [shape('box', size=[round(v, 3) for v in size]), rend(material, shadows=shadows)]
    if collide:
        comps.append(box_collider(size))
    return obj(name, pos, euler, comps, **extra)


# ---- prefabs

def headlight_beams(x, y, z):
    """Two spot lights ahead of a car's lamps, a little down onto the road, lit at dusk."""
    return [obj('Beam' + side, [s * x, y, z], [9, 0, 0], comps=[comp('Light', type=0, color=[1, 0.95, 0.85, 1], intensity=0, range=28,
                                                                     spotAngle=64), night_lamp(14.0)])
            for side, s in (('Left', -1), ('Right', 1))]


def lit_windows(b, d, h):
    """A building lit from inside at night: a warm light before each long face at the ground floor."""
    for n, s in (('Front', 1), ('Back', -1)):
        b.setdefault('children', []).append(
            obj('WindowLight' + n, [0, round(-h / 2 + 2.6, 3), round(s * (d / 2 + 1.6), 3)],
                comps=[comp('Light', type=2, color=[1, 0.78, 0.5, 1], intensity=0, range=7), night_lamp(0.9, on_below=0.2)]))
    return b


def traffic_car_prefab(index):
    """A small hatchback on a kinematic body, moved by a PathFollower the scene adds to its root."""
    name = 'TrafficCar%d' % index
    L, Wd, r = 3.9, 1.72, 0.32
    h = L / 2
    prof = [[-h, 0.3], [-1.55, 0.3], [-1.5, 0.62], [-0.9, 0.62], [-0.85, 0.3], [0.85, 0.3], [0.9, 0.62], [1.5, 0.62], [1.55, 0.3],
            [h, 0.34], [h, 0.72], [h - 0.2, 0.86], [0.75, 0.98], [-1.6, 1.0], [-h, 0.92]]
    glass = [[0.75, 0.94], [0.2, 1.42], [-1.45, 1.42], [-1.72, 0.96]]
    paint = TM['paint'][index % len(TM['paint'])]
    wheels = []
    for n, x, z in (('FL', -0.76, 1.2), ('FR', 0.76, 1.2), ('RL', -0.76, -1.2), ('RR', 0.76, -1.2)):
        wheels.append(obj(n, [x, r, z], comps=[shape('wheel', radius=r, width=0.22, segments=16), rend(TM['tyre'], TM['rim'], shadows=False),
                                               comp('TrafficWheel', wheelDirection=[1, 0, 0])]))
    fz = round(h - 0.01, 3)
    kids = [
        obj('Body', comps=[shape('carBody', width=Wd, edgeRadius=0.16, segments=2, profile=prof), rend(paint)]),
        obj('Glass', comps=[shape('carBody', width=Wd - 0.14, edgeRadius=0.08, segments=2, profile=glass), rend(TM['glass'])]),
        *wheels,
        box('HeadLamps', [0, 0.66, fz], [Wd - 0.4, 0.1, 0.05], TM['head'], shadows=False),
        *headlight_beams(Wd / 2 - 0.3, 0.66, fz + 0.1),
        box('TailLamps', [0, 0.78, -fz], [Wd - 0.4, 0.1, 0.05], TM['tail'], shadows=False),
        box('Bumpers', [0, 0.42, 0], [Wd - 0.04, 0.14, L + 0.04], TM['trim'], shadows=False),
        # What stands in this box, on the player's or the traffic layer, holds the car.
        # The sensor itself stays on the default layer, so other cars' sensors do not count it.
        obj('Sensor', [0, 0.8, h + 2.6],
            comps=[box_collider([1.5, 1.0, 4.6], trigger=True), comp('TrafficCollision', collisionMask=mask(LAYER_PLAYER, LAYER_TRAFFIC))]),
    ]
    root = obj(name, layer=LAYER_TRAFFIC, tag='Traffic',
               comps=[comp('RigidBody', mass=1100, isKinematic=True, useGravity=False),
                      box_collider([Wd, 1.1, L], center=[0, 0.85, 0])],
               children=kids)
    write_json(os.path.join(RESOURCES, 'World', name + '.json'), {'objects': [root]})
    return 'World/' + name


def street_lamp_prefab(flicker):
    """A lamp post leaning its head over the road (+z); the flickering kind carries a BrokenLamp on its head."""
    name = 'StreetLampFlicker' if flicker else 'StreetLamp'
    head_comps = [comp('BrokenLamp')] if flicker else None
    head = obj('LampHead', [0, 5.0, 1.5], comps=head_comps, children=[
        obj('Bulb', [0, -0.08, 0], comps=[shape('box', size=[0.55, 0.12, 0.32]), rend(TM['lampGlow'], shadows=False),
                                          comp('Light', type=2, color=[1, 0.82, 0.58, 1], intensity=0, range=13),
                                          night_lamp(1.7)])])
    root = obj(name, comps=[box_collider([0.26, 5.2, 0.26], center=[0, 2.6, 0])], children=[
        obj('Pole', [0, 2.6, 0], comps=[shape('cylinder', radius=0.09, height=5.2, segments=8), rend(TM['metal'])]),
        box('Arm', [0, 5.12, 0.78], [0.1, 0.1, 1.6], TM['metal']),
        head])
    write_json(os.path.join(RESOURCES, 'World', name + '.json'), {'objects': [root]})
    return 'World/' + name


def traffic_light_prefab():
    """A signal pole facing +z; the first knock by the player's car turns it into a loose body."""
    name = 'TrafficLight'
    root = obj(name, comps=[comp('svetofor'), box_collider([0.3, 3.9, 0.3], center=[0, 1.95, 0])], children=[
        obj('Pole', [0, 1.8, 0], comps=[shape('cylinder', radius=0.08, height=3.6, segments=8), rend(TM['metal'])]),
        box('Head', [0, 3.35, 0.12], [0.36, 1.05, 0.26], TM['trim']),
        box('Lenses', [0, 3.2, 0.26], [0.22, 0.54, 0.04], TM['green'], shadows=False),
        box('Red', [0, 3.68, 0.26], [0.22, 0.22, 0.04], TM['red'], shadows=False)])
    write_json(os.path.join(RESOURCES, 'World', name + '.json'), {'objects': [root]})
    return 'World/' + name


def gas_station_prefab():
    """Canopy, two pumps and a kiosk; the street is on its +z side and cars pull in between the pumps."""
    name = 'GasStation'
    kids = [box('Canopy', [0, 4.7, 0], [12, 0.45, 8], TM['canopy']),
            box('CanopyStripe', [0, 4.7, 0], [12.06, 0.2, 8.06], TM['stripe'], shadows=False)]
    for i, (x, z) in enumerate(((-5.2, -3.2), (5.2, -3.2), (-5.2, 3.2), (5.2, 3.2))):
        kids.append(obj('Pillar%d' % i, [x, 2.3, z], comps=[shape('box', size=[0.4, 4.6, 0.4]), rend(TM['canopy']),
                                                              box_collider([0.4, 4.6, 0.4])]))
    for i, x in enumerate((-3.0, 3.0)):
        kids.append(obj('Pump%d' % i, [x, 0.9, 0], comps=[shape('roundedBox', size=[0.8, 1.8, 1.2], edgeRadius=0.08, segments=1),
                                                            rend(TM['pump']), box_collider([0.8, 1.8, 1.2])]))
        kids.append(box('PumpBase%d' % i, [x, 0.08, 0], [1.2, 0.16, 2.4], W['kerb'], collide=True, shadows=False))
    kids.append(obj('Kiosk', [0, 1.8, -8], comps=[shape('box', size=[9, 3.6, 4.5]), rend(W['walls'][4]), box_collider([9, 3.6, 4.5])],
                    children=[box('Windows', [0, 0.2, 0.02], [7, 1.6, 4.5], W['windows'], shadows=False),
                              box('Roof', [0, 1.9, 0], [9.4, 0.3, 4.9], TM['stripe'])]))
    kids.append(obj('Sign', [7.5, 0, 5], children=[
        obj('Post', [0, 2.5, 0], comps=[shape('cylinder', radius=0.12, height=5, segments=8), rend(TM['metal']),
                                        box_collider([0.24, 5, 0.24])]),
        box('Board', [0, 5.3, 0], [0.3, 1.6, 2.2], TM['stripe'])]))
    # the map shows every station as a yellow dot
    root = obj(name, comps=[{'type': 'MinimapMarker', 'fields': {'kind': 0, 'color': [1, 0.8, 0.15, 1]}}], children=kids)
    write_json(os.path.join(RESOURCES, 'World', name + '.json'), {'objects': [root]})
    return 'World/' + name


# ---- the town's pieces

def centre_line(kind, **kw):
    # A thin strip along the middle of a piece, so the lanes read from the chase camera.
    return obj('CentreLine', [0, 0.025, 0], comps=[shape(kind, width=0.16, kerbWidth=0.001, kerbHeight=0.001, **kw),
                                                   rend(TM['line'], TM['line'], shadows=False)])


def straight(name, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dz)
    heading = round(math.degrees(math.atan2(dx, dz))) % 360
    o = road(name, 'roadStraight', [a[0], ROAD_Y, a[1]], heading, collide=True, length=round(length, 3),
             segments=max(1, int(length // 15)))
    o['children'] = [centre_line('roadStraight', length=round(length, 3))]
    return o


def town_roads():
    s = []
    R, C, H = RING, RING - CURVE, HALF
    s += [straight('WestS', (-R, -C), (-R, -H)), straight('WestN', (-R, H), (-R, C))]
    s += [straight('NorthW', (-C, R), (-H, R)), straight('NorthE', (H, R), (C, R))]
    s += [straight('EastN', (R, C), (R, H)), straight('EastS', (R, -H), (R, -C))]
    s += [straight('SouthE', (C, -R), (H, -R)), straight('SouthW', (-H, -R), (-C, -R))]
    s += [straight('MainS', (0, -R + H), (0, -H)), straight('MainN', (0, H), (0, R - H))]
    s += [straight('CrossW', (-R + H, 0), (-H, 0)), straight('CrossE', (H, 0), (R - H, 0))]
    s += [straight('Spur', (-R - H, 0), (SPUR_END, 0))]
    for name, x, z, heading in (('CurveNW', -R, C, 0), ('CurveNE', C, R, 90), ('CurveSE', R, -C, 180), ('CurveSW', -C, -R, 270)):
        s.append(curve(name, (x, z), heading, CURVE, 90))
    # Junctions: a plain plate where the roads meet; a T keeps its kerb on the closed side.
    junctions = [('CrossingCentre', 0, 0, None), ('CrossingWest', -R, 0, None), ('TSouth', 0, -R, 'south'),
                 ('TNorth', 0, R, 'north'), ('TEast', R, 0, 'east')]
    s += [junction_plate(*j) for j in junctions]
    return obj('Roads', comps=[road_network(s)], children=s)


def curve(name, at, heading, radius, angle):
    """A curve piece from (x, z) `at`, setting off along `heading` and turning right by `angle` degrees (left when negative)."""
    o = road(name, 'roadCurve', [at[0], ROAD_Y, at[1]], heading, collide=True, radius=radius, angle=angle, segments=12)
    o['children'] = [centre_line('roadCurve', radius=radius, angle=angle, segments=12)]
    return o


def junction_plate(name, x, z, closed):
    """A square plate where roads meet, one road wide; a T (`closed` names its closed side) keeps its kerb there."""
    kids = []
    if closed:
        off = {'south': (0, -4.3), 'north': (0, 4.3), 'east': (4.3, 0), 'west': (-4.3, 0)}[closed]
        size = [9.2, 0.1, 0.6] if closed in ('south', 'north') else [0.6, 0.1, 9.2]
        kids.append(box('Kerb', [off[0], 0.05, off[1]], size, W['kerb'], collide=True, shadows=False))
    return obj(name, [x, 0, z], layer=LAYER_ROAD, children=kids or None,
               comps=[shape('box', size=[2 * HALF, 0.04, 2 * HALF]), rend(W['asphalt'], shadows=False), box_collider([2 * HALF, 0.04, 2 * HALF])])


def slab(name, x0, x1, z0, z1, material=None, top=KERB_TOP):
    """A raised flat area (pavement, forecourt) you can drive up onto."""
    w, d = x1 - x0, z1 - z0
    return box(name, [(x0 + x1) / 2, top / 2, (z0 + z1) / 2], [w, top, d], material or W['pavement'], collide=True, shadows=False)


def town_pavements():
    p = []
    R, C, H, E = RING, RING - CURVE, HALF, RING - HALF  # E: the inner kerb line of the ring
    for sx in (1, -1):
        for sz in (1, -1):
            tag = ('N' if sz > 0 else 'S') + ('E' if sx > 0 else 'W')

            def span(a, b, s):
                return (min(a * s, b * s), max(a * s, b * s))
            x0, x1 = span(H, E, sx)
            z0, z1 = span(H, C, sz)
            p.append(slab('Block%sA' % tag, x0, x1, z0, z1))
            x0, x1 = span(H, C, sx)
            z0, z1 = span(C, E, sz)
            p.append(slab('Block%sB' % tag, x0, x1, z0, z1))
            p.append(obj('Block%sCorner' % tag, [C * sx, KERB_TOP / 2, C * sz], comps=[
                shape('cylinder', radius=CURVE - H, height=KERB_TOP, segments=24), rend(W['pavement'], shadows=False), comp('MeshCollider')]))
            # a lawn in the middle of the block, round its park trees
            p.append(box('Lawn%s' % tag, [29 * sx, KERB_TOP + 0.01, 29 * sz], [19, 0.02, 19], W['grass'], shadows=False))
    o = R + H
    p += [slab('OuterNorth', -C, C, o, o + 3.4), slab('OuterSouth', -C, C, -o - 3.4, -o), slab('OuterEast', o, o + 3.4, -C, C),
          slab('OuterWestN', -o - 3.4, -o, H, C), slab('OuterWestS', -o - 3.4, -o, -C, -H),
          slab('SpurNorth', SPUR_END, -o, H, H + 3.4), slab('SpurSouth', SPUR_END, -o, -H - 3.4, -H)]
    return obj('Pavements', children=p)


def block_buildings(rng):
    """Buildings along the edges of the four blocks inside the ring, parks in their middles."""
    out = []
    base = KERB_TOP
    slots = [('inner_x', 16), ('inner_x', 29), ('inner_z', 22), ('inner_z', 35), ('outer_x', 16), ('outer_x', 29), ('outer_z', 16), ('outer_z', 29)]
    n = 0
    for sx, sz in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        for kind, c in slots:
            if (sx, sz) == (-1, -1) and kind == 'inner_x':
                continue  # the gas station faces the cross street there
            w = rng.uniform(8.5, 11)
            d = rng.uniform(7, 9)
            h = rng.uniform(6, 15) if kind.startswith('inner') else rng.uniform(5, 10)
            if kind == 'inner_x':
                x, z, yaw = c, 8 + d / 2, 0
            elif kind == 'inner_z':
                x, z, yaw = 8 + d / 2, c, 90
            elif kind == 'outer_x':
                x, z, yaw = c, 52 - d / 2, 0
            else:
                x, z, yaw = 52 - d / 2, c, 90
            out.append(lit_windows(building(n, x * sx, z * sz, w, d, h, rng, base=base, yaw=yaw, roof=True), d, h))
            n += 1
    return out


def town_trees(rng):
    out = []
    n = 0
    # parks in the middle of the blocks
    for sx, sz in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        for (x, z) in ((26, 26), (34, 22), (22, 34), (31, 33)):
            if (sx, sz) == (-1, -1) and (x, z) == (26, 26):
                continue  # the gas station's kiosk stands there
            out.append(tree(n, x * sx + rng.uniform(-1, 1), z * sz + rng.uniform(-1, 1), rng.uniform(0.9, 1.25), rng, base=KERB_TOP, compact=True))
            n += 1

    def blocked(x, z):
        if abs(x) < RING + 14 and abs(z) < RING + 14:
            return True
        if LAKE[0] - 4 < x < LAKE[1] + 6 and LAKE[2] - 4 < z < LAKE[3] + 4:
            return True
        if -100 < x < -60 and abs(z) < 10:
            return True
        if 62 < x < 94 and -40 < z < -4:
            return True
        return False
    tries = 0
    while n < 44 and tries < 4000:
        tries += 1
        x, z = rng.uniform(-170, 150), rng.uniform(-150, 150)
        if blocked(x, z):
            continue
        out.append(tree(n, x, z, rng.uniform(0.9, 1.4), rng, compact=True))
        n += 1
    return out


def outskirts(rng):
    """Houses and distant hills beyond the ring."""
    out = []
    for i, (x, z) in enumerate(((-30, 90), (10, 92), (40, 88), (-20, -92), (25, -90), (100, 40), (104, 10))):
        out.append(building(100 + i, x, z, rng.uniform(7, 9), rng.uniform(6, 8), rng.uniform(3.5, 5), rng))
    for i, (x, z, w, h) in enumerate(((-60, 260, 160, 34), (200, 200, 140, 28), (260, -60, 120, 30), (-40, -260, 180, 26), (-280, 60, 140, 32))):
        out.append(obj('Hill%d' % i, [x, h * 0.08, z], [0, rng.uniform(0, 90), 0],
                       [shape('roundedBox', size=[w, h, w * 0.8], edgeRadius=h * 0.45, segments=3), rend(W['grass'])]))
    return out


def town_ground(hole=LAKE, material=W['grass']):
    """Flat ground, 600 m square, with a hole (x0, x1, z0, z1) where the water lies; deep sides so its banks show."""
    x0, x1, z0, z1 = hole
    T = 4.0
    pieces = [('East', x1, 300, -300, 300), ('West', -300, x0, -300, 300), ('North', x0, x1, z1, 300), ('South', x0, x1, -300, z0)]
    kids = []
    for name, a, b, c, d in pieces:
        w, dd = b - a, d - c
        if w <= 0 or dd <= 0:
            continue  # the hole reaches the world's edge there
        kids.append(obj('Ground' + name, [(a + b) / 2, -T / 2, (c + d) / 2],
                        comps=[shape('box', size=[w, T, dd]), rend(material, shadows=False), box_collider([w, T, dd], friction=0.9)]))
    return obj('Ground', children=kids)


def water_splash(lake_name, cx, cz, w, d):
    """A band round the water's surface that throws spray where a car drives into it, from one
    world-space emitter the splashes share."""
    band = 0.9
    spray = obj('Spray', comps=[comp('ParticleEmitter', playOnStart=False, rate=0, lifetime=1.3, lifetimeVariation=0.4,
        speed=5.5, speedVariation=0.6, spread=35, radius=1.0, startSize=0.35,
        sizeOverLife={'keys': [{'time': 0, 'value': 0.8, 'outTangent': 1.2}, {'time': 1, 'value': 2, 'inTangent': 1.2}]},
        colorOverLife={'colorKeys': [{'time': 0, 'color': [0.9, 0.95, 1, 1]}, {'time': 1, 'color': [0.7, 0.82, 0.92, 1]}],
                       'alphaKeys': [{'time': 0, 'alpha': 0.85}, {'time': 1, 'alpha': 0}]},
        gravity=[0, -9.81, 0], drag=0.4, maxParticles=400)])
    return obj('Splash', [cx, WATER_Y + 0.4 - band / 2, cz], children=[spray], comps=[
        box_collider([w, band, d], trigger=True),
        comp('WaterSplash', splash='/LevelWorld/%s/Splash/Spray' % lake_name, collisionMask=mask(LAYER_PLAYER, LAYER_TRAFFIC),
             surfaceY=WATER_Y, burst=90)])


def lake(rect=LAKE, ramp_side=1, ramp_z=0, name='Lake', shore=True):
    """Water in the ground's hole `rect` (x0, x1, z0, z1) over a bed, with a boat ramp at z = `ramp_z`
    down from its east bank (ramp_side 1) or its west bank (-1), and deep water that drowns a car."""
    x0, x1, z0, z1 = rect
    w, d = x1 - x0, z1 - z0
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # A boat ramp continues the spur road down into the water: the bank a car can drive into.
    run, drop = 22.0, -LAKE_BED
    angle = ramp_side * math.degrees(math.atan2(drop, run))
    length = math.hypot(run, drop)
    t = math.radians(angle)
    mid = (x1 - run / 2 if ramp_side > 0 else x0 + run / 2, LAKE_BED / 2)
    normal = (-math.sin(t), math.cos(t))
    centre = (mid[0] - 0.5 * normal[0], mid[1] - 0.5 * normal[1])
    ramp = obj('Ramp', [centre[0], centre[1], ramp_z], [0, 0, round(angle, 3)], layer=LAYER_ROAD,
               comps=[shape('box', size=[round(length, 3), 1, 9.2]), rend(W['asphalt'], shadows=False), box_collider([length, 1, 9.2])])
    bed = obj('Bed', [cx, LAKE_BED - 0.5, cz], comps=[shape('box', size=[w, 1, d]), rend(TM['lakeBed'], shadows=False), box_collider([w, 1, d])])
    water = obj('Water', [cx, WATER_Y, cz], comps=[shape('plane', size=[w, 0, d], cells=[4, 4]), rend(W['water'], shadows=False, receive=False)])
    # Deep water starts half a metre under the surface: a car whose body reaches it is lost.
    deep_top = WATER_Y - 0.5
    deep = obj('DeepWater', [cx, (LAKE_BED + deep_top) / 2, cz], comps=[
        box_collider([w, deep_top - LAKE_BED, d], trigger=True),
        comp('DrownController', cameraController='/WorldCamera', colorCorrection='/WorldCamera', wastedGUI='/Canvas/Wasted',
             restartGui='/Canvas/RestartPanel', collisionMask=PLAYER_MASK, surfaceHeight=round(WATER_Y - deep_top, 3))])
    splash = water_splash(name, cx, cz, w, d)
    if not shore:
        return obj(name, children=[bed, ramp, water, deep, splash])
    rng = random.Random(5)
    shore = []
    for i in range(10):
        side = i % 3
        if side == 0:
            x, z = rng.uniform(x0 - 6, x1 - 4), z1 + rng.uniform(2, 6)
        elif side == 1:
            x, z = rng.uniform(x0 - 6, x1 - 4), z0 - rng.uniform(2, 6)
        else:
            x, z = x0 - rng.uniform(2, 6), rng.uniform(z0, z1)
        shore.append(rock(i, x, z, rng.uniform(0.6, 1.4), rng))
    return obj(name, children=[bed, ramp, water, deep, splash, obj('Shore', children=shore)])


TOWN_STATIONS = (('GasStationTown', -23, -16, 0, None), ('GasStationEast', 77, -22, 270, (RING + HALF, 92, -38, -6)))


def gas_stations(prefab, stations=TOWN_STATIONS):
    out = []
    # (name, x, z, heading of the street side, forecourt slab in world x0, x1, z0, z1 or None)
    for name, x, z, heading, slab_box in stations:
        kids = [
            obj('ApproachZone', [0, 1.5, 0.5], comps=[box_collider([20, 3, 21], trigger=True),
                                                      comp('GasStationTrigger', place='/LevelWorld/GasStations/%s/PumpPlace' % name)]),
            obj('PumpPlace', [0, 0, 0], active=False, children=[
                obj('Pump', [0, 1.0, 0], comps=[box_collider([3.4, 2.0, 5.8], trigger=True), comp('GasStationPlace')]),
                box('Marking', [0, 0.01, 0], [3.0, 0.02, 5.4], TM['marking'], shadows=False)])]
        base = KERB_TOP
        o = {'prefab': prefab, 'name': name, 'position': [x, base, z], 'euler': [0, heading, 0], 'children': kids}
        out.append(o)
        if slab_box:
            out.append(slab(name + 'Forecourt', *slab_box))
    return obj('GasStations', children=out)


def street_lamps(plain, flicker):
    lamps = []
    n = 0
    off = HALF + 0.8
    flickering = {3, 9, 14}
    # (x, z, yaw): the head leans towards the road (+z of the lamp)
    spots = []
    for z in (-45, -20, 20, 45):
        spots.append((off if z < 0 else -off, z, 270 if z < 0 else 90))    # main street
    for x in (-45, 20, 45):  # the town's gas station takes the south side of the cross street's west half
        spots.append((x, -off if x < 0 else off, 0 if x < 0 else 180))     # cross street
    for t in (-25, 25):
        spots += [(t, RING + off, 180), (t, -RING - off, 0), (RING + off, t, 270), (-RING + off, t, 270)]
    for x in (-75, -88):
        spots.append((x, off, 180))
    for x, z, yaw in spots:
        lamps.append({'prefab': flicker if n in flickering else plain, 'name': 'Lamp%d' % n,
                      'position': [round(x, 3), KERB_TOP, round(z, 3)], 'euler': [0, yaw, 0]})
        n += 1
    return obj('StreetLamps', children=lamps)


TOWN_SIGNALS = ((0, 0, ((1, 1), (-1, -1), (1, -1), (-1, 1))), (-RING, 0, ((1, 1), (-1, -1))), (0, -RING, ((1, 1), (-1, 1))),
                (0, RING, ((1, -1), (-1, -1))), (RING, 0, ((-1, 1), (-1, -1))))


def traffic_lights(prefab, junctions=TOWN_SIGNALS):
    """Signal poles at the corners of junctions: (x, z, corners as (±1, ±1)) each."""
    out = []
    c = HALF + 1.2
    n = 0
    for jx, jz, corners in junctions:
        for sx, sz in corners:
            yaw = math.degrees(math.atan2(-sx, -sz))  # facing the junction's middle
            out.append({'prefab': prefab, 'name': 'Signal%d' % n, 'position': [jx + sx * c, KERB_TOP, jz + sz * c], 'euler': [0, round(yaw, 2), 0]})
            n += 1
    return obj('TrafficLights', children=out)


def turn_signal_zones():
    """Before each corner of the ring, in both lanes: the indicator of a car driving through shows the turn."""
    zones = []
    C = RING - CURVE
    inner, outer = RING - LANE, RING + LANE
    # clockwise traffic keeps to the inner lane and turns right; anticlockwise, the outer lane and left
    for name, x, z, direction in (('NW_In', -inner, C - 8, 0), ('NE_In', C - 8, inner, 0), ('SE_In', inner, -C + 8, 0), ('SW_In', -C + 8, -inner, 0),
                                  ('NW_Out', -C + 8, outer, 1), ('NE_Out', outer, C - 8, 1), ('SE_Out', C - 8, -outer, 1),
                                  ('SW_Out', -outer, -C + 8, 1)):
        along_z = abs(abs(x) - inner) < 0.1 or abs(abs(x) - outer) < 0.1
        size = [3.6, 2.5, 12] if along_z else [12, 2.5, 3.6]
        zones.append(obj('Turn' + name, [x, 1.25, z], comps=[box_collider(size, trigger=True),
                                                             comp('BlinkerEnabler', collisionMask=PLAYER_MASK, direction=direction)]))
    return obj('TurnSignals', children=zones)


def lane_loop(half, radius, clockwise, step_deg=15):
    """Waypoints round the ring in one lane: straights between the corners' arcs (centres at ±(ring − curve))."""
    C = RING - CURVE
    pts = []
    # corners in clockwise order (seen from above, x right and z up): NW, NE, SE, SW; each arc's
    # start and end angles (degrees, atan2(z, x) about the corner centre)
    corners = [((-C, C), 180, 90), ((C, C), 90, 0), ((C, -C), 0, -90), ((-C, -C), -90, -180)]
    if not clockwise:
        corners = [(c, b, a) for (c, a, b) in reversed(corners)]
    for (cx, cz), a0, a1 in corners:
        steps = int(abs(a1 - a0) // step_deg)
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + radius * math.cos(a), cz + radius * math.sin(a)))
    assert abs(half - C - radius) < 1e-6
    return pts


def traffic(prefabs):
    lanes = []
    for name, clockwise, half in (('RingClockwise', True, RING - LANE), ('RingAnticlockwise', False, RING + LANE)):
        radius = half - (RING - CURVE)
        lanes.append((name, lane_loop(half, radius, clockwise), 4 * 2 * (RING - CURVE) + 2 * math.pi * radius, 0.15 if clockwise else 0.6))
    return traffic_on(prefabs, lanes)


def traffic_on(prefabs, lanes):
    """The root "Traffic": per lane (name, closed route of (x, z) points, its length in metres, where
    along it the first car starts as a fraction of a third) a route and three cars spread round it."""
    routes = []
    cars = []
    n = 0
    for name, pts, length, phase in lanes:
        routes.append(obj(name, comps=[comp('WaypointPath', closed=True)],
                          children=[obj('P%d' % i, [round(x, 3), ROAD_Y, round(z, 3)]) for i, (x, z) in enumerate(pts)]))
        for k in range(3):
            offset = round(length * (k + phase) / 3, 2)
            cars.append({'prefab': prefabs[n % len(prefabs)], 'name': 'Car%d' % n, 'components': [
                comp('PathFollower', path='/Traffic/%s' % name, speed=7, loopType=1, orientToPath=True, lookAhead=2, startOffset=offset)]})
            n += 1
    return obj('Traffic', children=routes + cars)


def siren_pickup(spots=((0, 45), (0, -48), (-82, 0), (-20, RING))):
    """The siren's orb at the first of the (x, z) `spots` on the roads, and the places it moves between."""
    places = obj('SirenPlaces', comps=[comp('SirenSpherePlace')],
                 children=[obj('Place%d' % i, [x, 1.2, z]) for i, (x, z) in enumerate(spots)])
    orb = obj('SirenSphere', [spots[0][0], 1.2, spots[0][1]], comps=[
        shape('roundedBox', size=[1.1, 1.1, 1.1], edgeRadius=0.55, segments=3), rend(TM['siren'], shadows=False),
        {'type': 'SphereCollider', 'fields': {'radius': 1.4, 'isTrigger': True}},
        comp('SirenSphere', collisionMask=PLAYER_MASK, availableMinutes=1)])
    return [places, orb]


def music():
    return obj('Music', comps=[comp('AudioSource', loop=True, volume=0.4, playOnAwake=False),
                               comp('StaticSoundManager', playOnAwake=True, musicLoop=['Sounds/music'], destroyInstance=True)])


BOUND = 288.0  # m from the middle to the inner face of the world's walls, inside the 300 m of ground


def world_bounds(material, height=16.0, thick=16.0, sea_side=None):
    """The root "Bounds": four long ridges round the world, solid from below the water's bed to
    well above a car, so nothing driven straight on leaves the ground. The side named `sea_side`
    lies in deep water, which stops a car first: there it is a breakwater just above the surface."""
    reach = BOUND + thick
    kids = []
    for name, x, z, sx, sz in (('North', 0, BOUND + thick / 2, 2 * reach, thick), ('South', 0, -BOUND - thick / 2, 2 * reach, thick),
                               ('East', BOUND + thick / 2, 0, thick, 2 * reach), ('West', -BOUND - thick / 2, 0, thick, 2 * reach)):
        base = LAKE_BED - 1
        top = WATER_Y + 0.6 if name == sea_side else height
        size = [sx, top - base, sz]
        kids.append(obj('Bound' + name, [x, (top + base) / 2, z], comps=[
            shape('roundedBox', size=size, edgeRadius=min(sx, sz, size[1]) * 0.45, segments=3), rend(material, shadows=False), box_collider(size)]))
    return obj('Bounds', children=kids)


def town_world():
    rng = random.Random(11)
    town_materials()
    cars = [traffic_car_prefab(i) for i in range(3)]
    lamp, lamp_flicker = street_lamp_prefab(False), street_lamp_prefab(True)
    signal = traffic_light_prefab()
    station = gas_station_prefab()
    root = 'LevelWorld'
    kids = [day_sun([40, 50, 0], [1, 0.88, 0.74, 1], 1.1, ([0.72, 0.66, 0.6, 1], 0.006), sky_thickness=1.4,
                    emit=[W['windows'], TM['lampGlow'], TM['head']], water='/LevelWorld/Lake/Water', water_color=[0.12, 0.38, 0.5, 1]),
            town_ground(), town_roads(), town_pavements(),
            obj('Buildings', children=block_buildings(rng)),
            obj('Trees', children=town_trees(rng)),
            obj('Outskirts', children=outskirts(rng)),
            street_lamps(lamp, lamp_flicker), traffic_lights(signal), gas_stations(station), lake(), lake_warning(), turn_signal_zones(),
            world_bounds(W['grass'])]
    e = env(root, SKY['city'], [0.45, 0.42, 0.42, 1], ([0.72, 0.66, 0.6, 1], 0.006), shadow_distance=45)
    world = obj(root, comps=[e], children=kids)
    return [world, world_camera(), traffic(cars)] + siren_pickup() + [obj('Missions'), music()]


def town_missions():
    """Two deliveries round the ring, an escort from the cross street into the main street, an intruder on
    the ring; clear of the start points and the races' entries."""
    radius = RING + LANE - (RING - CURVE)
    ring = lane_loop(RING + LANE, radius, False)
    car = (ring[0][0], ring[0][1], missions.heading_of(ring[0], ring[1]))
    return [missions.freight('FreightNorth', (12, RING, 90), (-35, -RING, 270)),
            missions.freight('FreightEast', (RING, 14, 180), (-RING, 12, 0)),
            missions.escort('Escort', (55, LANE, 270), [(38, LANE, 270), (46, LANE, 270)],
                            [(24, LANE), (9, LANE), (LANE + 1, 6), (LANE, 15), (LANE, 28), (LANE, 40)], (0, 30, 0)),
            missions.intruder_chase('Intruder', (RING, -14, 180), car, ring)]


# ---------------------------------------------------------------------------------------------
# Levels 2 (the hills) and 3 (the coast): open country laid from the layouts in country.py, with the
# town's pieces: road pieces and junction plates, gas stations, lamps, signal poles, traffic on both
# lanes of each loop, turn-signal zones before its curves, the siren's places, water that drowns.

def laid_pieces(laid):
    out = []
    for i, p in enumerate(laid.pieces):
        name = '%s%d' % (laid.name, i)
        out.append(straight(name, p[1], p[2]) if p[0] == 'S' else curve(name, p[1], p[2], p[3], p[4]))
    return out


def country_roads(layout, laid):
    pieces = [p for road_ in laid for p in laid_pieces(road_)]
    names = {(x, z): n for n, x, z, _ in layout['junctions']}
    for road_ in laid:
        for j in road_.junctions:
            assert j in names, '%s has a junction at %s that the layout does not name' % (road_.name, j)
    pieces += [junction_plate(*j) for j in layout['junctions']]
    return obj('Roads', comps=[road_network(pieces)], children=pieces)


def roadside_station(name, x, z, outward):
    """A gas station beside the road whose edge is at (x, z), set back from it along `outward`
    (degrees), its street side facing the road and a forecourt slab from the kerb to its back."""
    fx, fz = country.forward(outward)
    rx, rz = country.right_of(outward)
    back, half = 27.4, 16
    corners = [(x + fx * a + rx * b, z + fz * a + rz * b) for a in (0, back) for b in (-half, half)]
    box_ = (round(min(c[0] for c in corners), 3), round(max(c[0] for c in corners), 3),
            round(min(c[1] for c in corners), 3), round(max(c[1] for c in corners), 3))
    return (name, round(x + fx * 12.4, 3), round(z + fz * 12.4, 3), (outward + 180) % 360, box_)


def signal_corners(layout):
    """Two signal poles per junction: on the side road's corners of a T, across the diagonal of a crossing."""
    side = {'north': ((1, -1), (-1, -1)), 'south': ((1, 1), (-1, 1)), 'east': ((-1, 1), (-1, -1)), 'west': ((1, 1), (1, -1)),
            None: ((1, 1), (-1, -1))}
    return [(x, z, side[closed]) for _, x, z, closed in layout['junctions']]


def country_lamps(laid, plain, flicker, clear, spacing=36.0):
    """Lamps along every straight, on the right of the way it was laid, heads over the road; none
    within `clear` (x, z, metres) places such as junctions and stations."""
    lamps = []
    off = HALF + 0.8
    for road_ in laid:
        for p in road_.pieces:
            if p[0] != 'S':
                continue
            (ax, az), (bx, bz) = p[1], p[2]
            length = math.hypot(bx - ax, bz - az)
            h = math.degrees(math.atan2(bx - ax, bz - az))
            rx, rz = country.right_of(h)
            k = 0
            while 6 + k * spacing <= length - 6:
                t = (6 + k * spacing) / length
                x, z = ax + (bx - ax) * t + rx * off, az + (bz - az) * t + rz * off
                k += 1
                if any(math.hypot(x - cx, z - cz) < r for cx, cz, r in clear):
                    continue
                n = len(lamps)
                lamps.append({'prefab': flicker if n % 7 == 3 else plain, 'name': 'Lamp%d' % n,
                              'position': [round(x, 3), KERB_TOP, round(z, 3)], 'euler': [0, round(math.degrees(math.atan2(-rx, -rz)) % 360, 2), 0]})
    return obj('StreetLamps', children=lamps)


def country_turn_zones(loops):
    """Before each curve of a loop, in both lanes, where a straight of 14 m or more leads into it."""
    zones = []
    for loop in loops:
        for i, a, b, angle, before, after in loop.curves:
            # (pose the curve is entered from, length of the straight leading in, turning right?)
            for pose, lead, right in ((a, before, angle > 0), ((b[0], b[1], (b[2] + 180) % 360), after, angle < 0)):
                if lead < 14:
                    continue
                x, z, h = pose
                fx, fz = country.forward(h)
                rx, rz = country.right_of(h)
                at = [x - fx * 8 + rx * LANE, 1.25, z - fz * 8 + rz * LANE]
                zones.append(obj('Turn%s%d%s' % (loop.name, i, 'R' if right else 'L'), at, [0, round(h % 360, 2), 0],
                                 comps=[box_collider([3.6, 2.5, 12], trigger=True),
                                        comp('BlinkerEnabler', collisionMask=PLAYER_MASK, direction=0 if right else 1)]))
    return obj('TurnSignals', children=zones)


def country_traffic(loops, prefabs):
    """Both lanes of every loop: with the way it was laid in the right-hand lane, against it in the other."""
    lanes = []
    for loop in loops:
        for reverse, phase in ((False, 0.15), (True, 0.6)):
            pts = loop.lane(LANE, reverse)
            lanes.append((loop.name + ('Against' if reverse else 'Along'), pts, country.loop_length(pts), phase))
    return traffic_on(prefabs, lanes)


def country_props(kind, rng, keep_off):
    """Trees or cacti and rocks, a few houses and the far hills, none within reach of a road, the water or a forecourt."""
    def scatter(n, margin, area, make):
        out = []
        tries = 0
        while len(out) < n and tries < 5000:
            tries += 1
            x, z = rng.uniform(area[0], area[1]), rng.uniform(area[2], area[3])
            if not keep_off(x, z, margin):
                out.append(make(len(out), x, z))
        return out
    props = []
    if kind == 'day':
        props += scatter(70, 3, (-240, 240, -240, 240), lambda i, x, z: tree(i, x, z, rng.uniform(0.8, 1.3), rng))
        props += scatter(8, 10, (-200, 200, -200, 200),
                         lambda i, x, z: building(i, x, z, rng.uniform(8, 12), rng.uniform(8, 12), rng.uniform(5, 8), rng))
        for i, (x, z, w, h) in enumerate([(-170, 150, 110, 30), (-190, -120, 120, 34), (80, 210, 160, 40), (200, 150, 90, 26),
                                          (60, -200, 150, 30), (-60, -210, 120, 24)]):
            props.append(obj('Hill%d' % i, [x, h * 0.08, z], [0, rng.uniform(0, 90), 0],
                             [shape('roundedBox', size=[w, h, w * 0.8], edgeRadius=h * 0.45, segments=4), rend(W['grass'])]))
    else:
        props += scatter(40, 2, (-240, 140, -240, 240), lambda i, x, z: cactus(i, x, z, rng.uniform(0.8, 1.4), rng))
        props += scatter(30, 3, (-240, 145, -240, 240), lambda i, x, z: rock(i, x, z, rng.uniform(0.8, 2.5), rng))
        props += scatter(6, 10, (-200, 130, -200, 200),
                         lambda i, x, z: building(i, x, z, rng.uniform(6, 9), rng.uniform(6, 9), rng.uniform(3, 4.5), rng))
    return obj('Props', children=props)


def country_world(layout):
    kind = layout['kind']
    rng = random.Random({'day': 1, 'desert': 3}[kind])
    cars = [traffic_car_prefab(i) for i in range(3)]
    lamp, lamp_flicker = street_lamp_prefab(False), street_lamp_prefab(True)
    signal = traffic_light_prefab()
    station = gas_station_prefab()
    laid = country.lay(layout)
    loops = [r for r in laid if r.closed]
    water = layout['water']
    stations = [roadside_station(*s) for s in layout['stations']]
    root = 'LevelWorld'
    if kind == 'day':
        kids = [day_sun([48, -35, 0], [1, 0.96, 0.88, 1], 1.15, ([0.68, 0.74, 0.8, 1], 0.006),
                        emit=[W['windows'], TM['lampGlow'], TM['head']], water='/LevelWorld/%s/Water' % water['name'],
                        water_color=[0.12, 0.38, 0.5, 1]),
                town_ground(water['rect'], W['grass'])]
        e = env(root, SKY['day'], [0.42, 0.45, 0.5, 1], ([0.68, 0.74, 0.8, 1], 0.006))
    else:
        kids = [day_sun([58, -120, 0], [1, 0.93, 0.8, 1], 1.25, ([0.82, 0.72, 0.58, 1], 0.007), sky_thickness=1.2,
                        emit=[W['windows'], TM['lampGlow'], TM['head']], water='/LevelWorld/%s/Water' % water['name'],
                        water_color=[0.1, 0.34, 0.48, 1]),
                town_ground(water['rect'], W['sand'])]
        e = env(root, SKY['desert'], [0.5, 0.45, 0.4, 1], ([0.82, 0.72, 0.58, 1], 0.007))
    segments = [s for r in laid for s in r.segments()]
    x0, x1, z0, z1 = water['rect']

    def keep_off(x, z, m):
        if x0 - m - 4 < x < x1 + m + 4 and z0 - m - 4 < z < z1 + m + 4:
            return True
        if any(s[4][0] - m <= x <= s[4][1] + m and s[4][2] - m <= z <= s[4][3] + m for s in stations):
            return True
        return any(country.distance_to_segment(x, z, s) < HALF + 2 + m for s in segments)
    clear = [(x, z, 9) for _, x, z, _ in layout['junctions']] + [(s[1], s[2], 20) for s in stations]
    kids += [country_roads(layout, laid), country_props(kind, rng, keep_off),
             country_lamps(laid, lamp, lamp_flicker, clear), traffic_lights(signal, signal_corners(layout)),
             gas_stations(station, stations), lake(water['rect'], water['ramp_side'], water['ramp_z'], water['name'], water['shore']),
             country_turn_zones(loops), world_bounds(W['grass'] if kind == 'day' else W['rock'], sea_side=None if kind == 'day' else 'East')]
    world = obj(root, comps=[e], children=kids)
    return [world, world_camera(), country_traffic(loops, cars)] + siren_pickup(layout['siren']) + [obj('Missions'), music()]


# ---------------------------------------------------------------------------------------------

def write_level(name, roots):
    write_json(os.path.join(SCENES, name + '.json'), {'objects': roots})


def main():
    os.makedirs(os.path.join(RESOURCES, 'World'), exist_ok=True)
    # The advert starter is read before any level is written over.
    levels = {}
    for name in ('Level1', 'Level2', 'Level3'):
        levels[name] = (session_roots(name), kept_roots(name, ('AdsRunAtStart',)))
    town = town_world()
    main_roots, ads = levels['Level1']
    races = add_races(main_roots, TOWN_RACES)
    level1 = dress_level(town[:2] + main_roots + [start_points(TOWN_STARTS)] + town[2:] + races, TOWN) + ads
    level1.append(brush_pickup('Level1'))
    write_level('Level1', missions.place_missions(level1, town_missions()))
    for name in ('Level2', 'Level3'):
        layout = country.LAYOUTS[name]
        world = country_world(layout)
        main_roots, ads = levels[name]
        starts = [(x, 0, z, h) for x, z, h in layout['starts']]
        spots = {'ground': 0.12, 'water': '/LevelWorld/%s/Water' % layout['water']['name'], 'camera': '/WorldCamera',
                 'distances': TOWN['distances']}
        # The level's missions and races (country_missions.py), placed as level 1's are.
        races = add_races(main_roots, country_missions.races(name))
        roots = dress_level(world[:2] + main_roots + [start_points(starts)] + world[2:] + races, spots) + ads
        roots.append(brush_pickup(name))
        write_level(name, missions.place_missions(roots, country_missions.missions(name)))
    print('levels written')


if __name__ == '__main__':
    main()
