# Building blocks for the 3-D worlds: materials, objects, shapes, roads, buildings, trees and props, as JSON-ready dicts.
import json
import math
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
RESOURCES = os.path.join(REPO, 'content', 'resources')
SCENES = os.path.join(REPO, 'content', 'scenes')

# Layers the worlds use (bit n of a layer mask stands for layer n).
LAYER_DEFAULT = 0
LAYER_PLAYER = 8    # the player's car root and its colliders
LAYER_TUNING = 9    # a car's swappable tuning parts (spoilers, hoods)
LAYER_ROAD = 10     # drivable road surfaces and junction plates
LAYER_TRAFFIC = 12  # decorative traffic cars (11 holds the small details)


def mask(*layers):
    m = 0
    for layer in layers:
        m |= 1 << layer
    return m


def write_json(path, data, trailing_newline=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        json.dump(data, f, indent=1)
        if trailing_newline:
            f.write('\n')


def mat(path, shader='Standard', color=None, floats=None, emission=None, extra=None):
    """Writes resources/Materials/<path>.json and returns its resource path."""
    f = {'shader': shader}
    cols = {}
    if color:
        cols['_Color'] = color
    if emission:
        cols['_EmissionColor'] = emission
    if extra:
        cols.update(extra)
    if cols:
        f['colors'] = cols
    if floats:
        f['floats'] = floats
    write_json(os.path.join(RESOURCES, 'Materials', path + '.json'), {'asset': 'Material', 'fields': f})
    return 'Materials/' + path


def sky(path, tint, ground, exposure, thick=1.0, sun=0.04):
    write_json(os.path.join(RESOURCES, 'Materials', path + '.json'),
               {'asset': 'Material', 'fields': {'shader': 'Skybox/Procedural', 'colors': {'_SkyTint': tint, '_GroundColor': ground},
                                                'floats': {'_Exposure': exposure, '_AtmosphereThickness': thick, '_SunSize': sun}}})
    return 'Materials/' + path


# The shared world palette: every level draws from these few materials.
W = {}
W['grass'] = mat('World/Grass', 'Standard', [0.36, 0.52, 0.26, 1], {'_Glossiness': 0.05})
W['sand'] = mat('World/Sand', 'Standard', [0.8, 0.72, 0.52, 1], {'_Glossiness': 0.05})
W['pavement'] = mat('World/Pavement', 'Standard', [0.42, 0.43, 0.45, 1], {'_Glossiness': 0.1})
W['asphalt'] = mat('World/Asphalt', 'Standard', [0.2, 0.2, 0.22, 1], {'_Glossiness': 0.2})
W['kerb'] = mat('World/Kerb', 'Standard', [0.75, 0.74, 0.7, 1], {'_Glossiness': 0.1})
W['trunk'] = mat('World/TreeTrunk', 'Standard', [0.36, 0.25, 0.16, 1], {'_Glossiness': 0.05})
W['leaves'] = mat('World/Leaves', 'Standard', [0.2, 0.42, 0.16, 1], {'_Glossiness': 0.1})
W['cactus'] = mat('World/Cactus', 'Standard', [0.3, 0.48, 0.24, 1], {'_Glossiness': 0.1})
W['rock'] = mat('World/Rock', 'Standard', [0.55, 0.4, 0.3, 1], {'_Glossiness': 0.05})
W['water'] = mat('World/Sea', 'Custom/Water', [0.12, 0.38, 0.5, 1], {'_Glossiness': 0.85, '_WaveScale': 0.08, '_WaveSpeed': 0.5})
W['roof'] = mat('World/Roof', 'Standard', [0.45, 0.2, 0.15, 1], {'_Glossiness': 0.1})
_BUILDING_COLOURS = [[0.85, 0.8, 0.7, 1], [0.7, 0.72, 0.78, 1], [0.8, 0.6, 0.45, 1], [0.6, 0.65, 0.6, 1], [0.9, 0.88, 0.84, 1]]
W['walls'] = [mat('World/Wall%d' % i, 'Standard', c, {'_Glossiness': 0.1}) for i, c in enumerate(_BUILDING_COLOURS)]
W['windows'] = mat('World/Windows', 'Standard (Specular setup)', [0.2, 0.28, 0.38, 1], {'_Glossiness': 0.85})
W['floor'] = mat('World/GarageFloor', 'Standard (Specular setup)', [0.3, 0.31, 0.33, 1], {'_Glossiness': 0.55})
W['table'] = mat('World/Turntable', 'Standard (Specular setup)', [0.55, 0.56, 0.6, 1], {'_Glossiness': 0.7})
W['ring'] = mat('World/TurntableRing', 'Standard', [0.9, 0.9, 0.95, 1], None, [0.25, 0.28, 0.35, 1])
SKY = {
    'day': sky('World/SkyDay', [0.5, 0.55, 0.62, 1], [0.37, 0.35, 0.34, 1], 1.3, 1.0),
    'city': sky('World/SkyCity', [0.6, 0.55, 0.55, 1], [0.3, 0.3, 0.32, 1], 1.1, 1.4),
    'desert': sky('World/SkyCoast', [0.55, 0.55, 0.58, 1], [0.45, 0.42, 0.38, 1], 1.3, 1.2),
    'studio': sky('World/SkyStudio', [0.45, 0.47, 0.5, 1], [0.16, 0.16, 0.18, 1], 0.7, 0.6, 0.0),
}


def shape(kind, **kw):
    return {'type': 'ShapeMesh', 'fields': dict(shape=kind, **kw)}


def rend(*mats, shadows=True, receive=True):
    f = {'materials': list(mats)}
    if not shadows:
        f['castShadows'] = False
    if not receive:
        f['receiveShadows'] = False
    return {'type': 'MeshRenderer', 'fields': f}


def box_collider(size, center=None, trigger=False, friction=None):
    f = {}
    if center is not None:
        f['center'] = [round(v, 3) for v in center]
    f['size'] = [round(v, 3) for v in size]
    if trigger:
        f['isTrigger'] = True
    if friction is not None:
        f['friction'] = friction
    return {'type': 'BoxCollider', 'fields': f}


def comp(kind, **fields):
    return {'type': kind, 'fields': fields} if fields else {'type': kind}


def obj(name, pos=None, euler=None, comps=None, children=None, **extra):
    o = {'name': name}
    if pos is not None:
        o['position'] = [round(v, 3) for v in pos]
    if euler is not None:
        o['euler'] = euler
    if comps:
        o['components'] = comps
    if children:
        o['children'] = children
    o.update(extra)
    return o


def env(root, sky_mat, ambient, fog=None, shadow_distance=60):
    s = {'skybox': sky_mat, 'ambientLight': ambient, 'sun': '/%s/Sun' % root, 'shadowDistance': shadow_distance, 'shadowResolution': 1024}
    if fog:
        s.update(fog=True, fogColor=fog[0], fogDensity=fog[1])
    return {'type': 'RenderEnvironment', 'fields': {'settings': s}}


def sun(euler, color, intensity, shadows=2):
    return obj('Sun', euler=euler, comps=[{'type': 'Light', 'fields': {'type': 1, 'color': color, 'intensity': intensity, 'shadows': shadows,
                                                                        'shadowStrength': 0.8, 'shadowBias': 0.15}}])


def gradient(*keys):
    """A colour gradient from (time, [r, g, b, a]) keys."""
    return {'colorKeys': [{'time': t, 'color': c} for t, c in keys], 'alphaKeys': [{'time': 0, 'alpha': 1}]}


def day_sun(euler, color, intensity, fog, emit=(), water=None, water_color=None, sky_thickness=1.0, day_seconds=300, night_seconds=120):
    """The level's sun with its day: it turns from `euler` (its noon look is `color` at about
    `intensity`), dusk reddens it and the fog, at night the sky thickens, the ambient light turns a
    dim blue, and the `emit` materials glow warm (lit windows, lamp bulbs, headlamps) while the
    level's NightLamps light the streets. `fog` is the day's (colour, density); `water` the path of
    the water's renderer, `water_color` its day colour. Every level's sun comes from here."""
    fog_color, fog_density = fog
    min_point = -0.05
    night = [0.14, 0.16, 0.27, 1]
    dusk = [1, 0.5, 0.28, 1]
    cycle = {'type': 'DayTimeCycle', 'fields': {
        'nightDayColor': gradient((0, night), (0.12, [0.55, 0.4, 0.45, 1]), (0.3, dusk), (0.55, color), (1, color)),
        # The authored height gives `intensity`; more towards noon.
        'maxIntensity': round(intensity * (1 - min_point) / (math.sin(math.radians(euler[0])) - min_point), 3),
        'minIntensity': 0, 'minPoint': min_point,
        'maxAmbient': 0.5, 'minAmbient': 0.9, 'minAmbientPoint': -0.2,
        'dayReflectionIntensity': 1, 'nightReflectionIntensity': 0.15,
        'nightDayFogColor': gradient((0, [0.04, 0.05, 0.09, 1]), (0.3, [0.62, 0.46, 0.4, 1]), (0.55, fog_color), (1, fog_color)),
        'fogDensityCurve': {'keys': [{'time': 0, 'value': 1.6}, {'time': 0.3, 'value': 1.2}, {'time': 1, 'value': 1}]},
        'fogScale': fog_density,
        'dayAtmosphereThickness': sky_thickness, 'nightAtmosphereThickness': round(sky_thickness + 0.8, 3),
        'dayDuration': day_seconds, 'nightDuration': night_seconds,
        'emitMaterials': list(emit), 'dayEmission': [0, 0, 0, 1], 'nightEmission': [1.25, 0.95, 0.55, 1]}}
    if water:
        cycle['fields'].update(waterRenderer=water, colorName='_Color', dayColor=water_color, nightColor=[0.02, 0.04, 0.07, 1])
    o = sun(euler, color, intensity)
    o['components'].append(cycle)
    return o


def night_lamp(intensity, on_below=0.25):
    """Lights its object's Light at dusk (intensity 0 by day)."""
    return {'type': 'NightLamp', 'fields': {'nightIntensity': intensity, 'onBelow': on_below}}


def camera(name, pos, euler, fov=55, far=600, extra=None):
    c = [{'type': 'Camera', 'fields': {'fieldOfView': fov, 'farClipPlane': far, 'nearClipPlane': 0.3}}]
    if extra:
        c += extra
    return obj(name, pos, euler, c, tag='MainCamera')


def look(pos, target):
    """Euler angles (degrees) that point an object at pos towards target."""
    d = [target[i] - pos[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    h = math.hypot(d[0], d[2])
    pitch = math.degrees(math.atan2(-d[1], h))
    return [round(pitch, 2), round(yaw, 2), 0]


def road(name, kind, pos, heading, collide=False, **kw):
    """A road piece (asphalt with kerbs); with collide, its own surface is a collider on the road layer."""
    comps = [shape(kind, width=8, kerbWidth=0.6, kerbHeight=0.1, **kw), rend(W['asphalt'], W['kerb'], shadows=False)]
    o = obj(name, pos, [0, heading, 0], comps)
    if collide:
        comps.append(comp('MeshCollider'))
        o['layer'] = LAYER_ROAD
    return o


def building(i, x, z, w, d, h, rng, collide=True, base=0.0, yaw=None, roof=False):
    wall = W['walls'][rng.randrange(len(W['walls']))]
    comps = [shape('box', size=[w, h, d]), rend(wall)]
    if collide:
        comps.append({'type': 'BoxCollider', 'fields': {'size': [w, h, d]}})
    kids = [obj('Windows', [0, 0.1 * h, 0], comps=[shape('box', size=[w + 0.04, 0.55 * h, d * 0.7]), rend(W['windows'], shadows=False)]),
            obj('Windows2', [0, 0.1 * h, 0], comps=[shape('box', size=[w * 0.7, 0.55 * h, d + 0.04]), rend(W['windows'], shadows=False)])]
    if roof:
        # a parapet cap, darker than the walls, so the roofline reads against the sky
        kids.append(obj('Roof', [0, h / 2 + 0.15, 0], comps=[shape('box', size=[w + 0.3, 0.3, d + 0.3]), rend(W['roof'])]))
    if yaw is None:
        yaw = rng.choice([0, 90])
    return obj('Building%d' % i, [x, base + h / 2, z], [0, yaw, 0], comps, kids)


def tree(i, x, z, s, rng, base=0.0, compact=False):
    if compact:
        # The trunk's mesh on the root itself: one object fewer per tree.
        return obj('Tree%d' % i, [x, base + 1.2 * s, z], [0, rng.uniform(0, 360), 0],
                   [shape('cylinder', radius=0.22 * s, height=2.4 * s, segments=8), rend(W['trunk']),
                    {'type': 'BoxCollider', 'fields': {'size': [0.5 * s, 2.4 * s, 0.5 * s]}}],
                   [obj('Crown', [0, 2.2 * s, 0], comps=[shape('roundedBox', size=[2.6 * s, 2.8 * s, 2.6 * s], edgeRadius=0.9 * s, segments=2),
                                                          rend(W['leaves'])])])
    return obj('Tree%d' % i, [x, base, z], [0, rng.uniform(0, 360), 0],
               [{'type': 'BoxCollider', 'fields': {'center': [0, 1.2 * s, 0], 'size': [0.5 * s, 2.4 * s, 0.5 * s]}}],
               [obj('Trunk', [0, 1.2 * s, 0], comps=[shape('cylinder', radius=0.22 * s, height=2.4 * s, segments=10), rend(W['trunk'])]),
                obj('Crown', [0, 3.4 * s, 0], comps=[shape('roundedBox', size=[2.6 * s, 2.8 * s, 2.6 * s], edgeRadius=0.9 * s, segments=2),
                                                      rend(W['leaves'])])])


def cactus(i, x, z, s, rng):
    return obj('Cactus%d' % i, [x, 0, z], [0, rng.uniform(0, 360), 0],
               [{'type': 'BoxCollider', 'fields': {'center': [0, 1.3 * s, 0], 'size': [0.5 * s, 2.6 * s, 0.5 * s]}}],
               [obj('Stem', [0, 1.3 * s, 0], comps=[shape('roundedBox', size=[0.5 * s, 2.6 * s, 0.5 * s], edgeRadius=0.24 * s, segments=2),
                                                     rend(W['cactus'])]),
                obj('Arm', [0.45 * s, 1.6 * s, 0], comps=[shape('roundedBox', size=[0.4 * s, 1.1 * s, 0.4 * s], edgeRadius=0.18 * s, segments=2),
                                                          rend(W['cactus'])])])


def rock(i, x, z, s, rng):
    return obj('Rock%d' % i, [x, 0.3 * s, z], [0, rng.uniform(0, 360), 0],
               [shape('roundedBox', size=[2 * s, 1.2 * s, 1.5 * s], edgeRadius=0.5 * s, segments=2), rend(W['rock']),
                {'type': 'BoxCollider', 'fields': {'size': [2 * s, 1.2 * s, 1.5 * s]}}])


def start_points(points):
    """The root "StartPoints": its children are the session's start points, in order; points are (x, y, z, heading)."""
    return obj('StartPoints', children=[obj('StartPoint%d' % i, [x, y, z], [0, h, 0]) for i, (x, y, z, h) in enumerate(points)])
