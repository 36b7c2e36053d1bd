# The living details of a driving level: moving water, a street screen, a lit kiosk, idle figures, walkers and view distances.
# Not run by itself: make_levels.py calls dress_level(roots, spots) with a level's coordinates (TOWN for level 1).
import json
import math
import os

from world import LAYER_TRAFFIC, REPO, RESOURCES, box_collider, comp, mask, mat, obj, rend, shape, write_json
from level_hud import _png

LAYER_DETAIL = 11  # figures, screens and signs: small things the camera drops first
DETAIL_MASK = mask(LAYER_DETAIL)
TEXTURES = os.path.join(REPO, 'content', 'textures', 'world')
ROOT = '/Environment'

# Level 1, the town: where each detail stands. Positions are (x, z) on the ground at `ground` metres,
# yaw in degrees (0 faces +z). The screen and kiosk face the main street a car starts on.
TOWN = {
    'ground': 0.12,
    'water': '/LevelWorld/Lake/Water',
    'camera': '/WorldCamera',
    'trees': '/LevelWorld/Trees',
    'screen': (8.2, 13.0, 200),
    'kiosk': (6.6, -11.0, 270),
    'kioskZone': (2.0, -11.0, 8.0, 16.0),  # x, z, width, depth of the road stretch that lights it
    'idle': [(6.3, -7.8, 250), (6.2, -14.6, 290), (-6.4, 11.0, 95), (-6.6, 13.2, 80), (12.0, 6.3, 160), (20.5, -6.4, 10)],
    'walks': [[(-6.3, -52.0), (-6.3, -12.0)], [(14.0, 6.4), (50.0, 6.4)], [(-50.0, -6.4), (-14.0, -6.4)]],
    # metres each layer stays in view from the level camera: details, then the decorative traffic
    'distances': [('details', DETAIL_MASK, 90.0), ('traffic', mask(LAYER_TRAFFIC), 260.0)],
}

# ---- pictures ------------------------------------------------------------------------------------


def _texture(name, width, height, pixel, repeat=True):
    """Writes textures/world/<name>.png and its resource Textures/World/<Name>; returns the resource path."""
    os.makedirs(TEXTURES, exist_ok=True)
    with open(os.path.join(TEXTURES, name.lower() + '.png'), 'wb') as f:
        f.write(_png(width, height, pixel))
    resource = 'Textures/World/' + name
    write_json(os.path.join(RESOURCES, resource + '.json'),
               {'asset': 'Texture', 'fields': {'file': 'textures/world/%s.png' % name.lower(), 'filterMode': 1, 'wrapMode': 0 if repeat else 1}},
               trailing_newline=True)
    return resource


def _byte(v):
    return max(0, min(255, int(round(v * 255))))


def ripples():
    """64 x 64, tiling: soft light crests on a mid grey, so the water's colour shows through."""
    def pixel(x, y):
        u, v = x / 64.0 * 2 * math.pi, y / 64.0 * 2 * math.pi
        w = 0.5 + 0.25 * math.sin(u * 2 + math.sin(v) * 1.5) + 0.25 * math.sin(v * 3 + math.cos(u * 2))
        g = _byte(0.72 + 0.28 * w)
        return (g, g, _byte(0.78 + 0.22 * w), 255)
    return _texture('Ripples', 64, 64, pixel)


def ticker():
    """128 x 16: amber chevrons on black, scrolled along the screen's lower edge."""
    def pixel(x, y):
        k = (x + abs(y - 8)) % 16
        return (255, 170, 30, 255) if k < 5 else (14, 10, 6, 255)
    return _texture('Ticker', 128, 16, pixel)


def screen_pictures():
    """Three 128 x 72 adverts for the street screen: a fuel drop, a car on a road, a sunset."""
    def fuel(x, y):
        dx, dy = (x - 64) / 22.0, (y - 40) / 22.0
        inside = dx * dx + dy * dy < 1 or (abs(x - 64) < (y - 8) * 0.7 and 8 < y < 40)
        return (30, 40, 60, 255) if inside else (250, 190, 40, 255)

    def car(x, y):
        if y > 56:
            return (60, 62, 66, 255) if (x // 12) % 2 or y != 63 else (240, 240, 220, 255)
        body = 30 < x < 98 and 40 < y < 54 or 44 < x < 84 and 30 < y <= 40
        wheel = any((x - cx) ** 2 + (y - 54) ** 2 < 36 for cx in (46, 82))
        if wheel:
            return (20, 20, 22, 255)
        return (210, 40, 40, 255) if body else (70, 140, 220, 255)

    def sunset(x, y):
        if (x - 64) ** 2 + (y - 46) ** 2 < 300 and y < 46:
            return (255, 230, 120, 255)
        if y >= 46:
            return (30, 60, 110, 255) if (y // 3) % 2 else (60, 40, 90, 255)
        t = y / 46.0
        return (_byte(0.95), _byte(0.35 + 0.4 * t), _byte(0.35 + 0.1 * t), 255)
    return [_texture('ScreenFuel', 128, 72, fuel, False), _texture('ScreenCar', 128, 72, car, False),
            _texture('ScreenSunset', 128, 72, sunset, False)]


# ---- materials -----------------------------------------------------------------------------------

def _materials():
    m = {}
    m['lake'] = mat('World/LakeWater', 'Custom/Water', [0.14, 0.4, 0.5, 1], {'_Glossiness': 0.85, '_WaveScale': 0.08})
    # The generic writer knows no textures: the water and the screens get theirs here.
    _with_texture(m['lake'], '_MainTex', ripples())
    m['frame'] = mat('World/ScreenFrame', 'Standard', [0.12, 0.12, 0.14, 1], {'_Glossiness': 0.5, '_Metallic': 0.4})
    m['screen'] = mat('World/ScreenPicture', 'Unlit/Texture', [1, 1, 1, 1])
    # The plane's texture rows run up from its near edge: the pictures, stored top row first, are turned upright.
    _patch(m['screen'], mainTextureScale=[1, -1], mainTextureOffset=[0, 1])
    m['ticker'] = mat('World/ScreenTicker', 'Unlit/Texture', [1, 1, 1, 1])
    _with_texture(m['ticker'], '_MainTex', ticker())
    m['kiosk'] = mat('World/KioskWall', 'Standard', [0.86, 0.84, 0.78, 1], {'_Glossiness': 0.2})
    m['awning'] = mat('World/KioskAwning', 'Standard', [0.45, 0.2, 0.18, 1], {'_Glossiness': 0.2})
    m['signDark'] = mat('World/KioskSignDark', 'Standard', [0.16, 0.18, 0.2, 1], {'_Glossiness': 0.6})
    m['signLit'] = mat('World/KioskSignLit', 'Standard', [0.3, 0.9, 0.8, 1], {'_Glossiness': 0.6}, [0.5, 1.6, 1.4, 1])
    m['lamp'] = mat('World/KioskLamp', 'Standard', [1, 0.95, 0.8, 1], {'_Glossiness': 0.7}, [0.05, 0.05, 0.04, 1])
    m['skin'] = [mat('World/FigureSkin%d' % i, 'Standard', c, {'_Glossiness': 0.2})
                 for i, c in enumerate(([0.86, 0.66, 0.52, 1], [0.55, 0.38, 0.26, 1], [0.95, 0.78, 0.64, 1]))]
    m['coat'] = [mat('World/FigureCoat%d' % i, 'Standard', c, {'_Glossiness': 0.15})
                 for i, c in enumerate(([0.2, 0.35, 0.6, 1], [0.7, 0.22, 0.2, 1], [0.25, 0.5, 0.3, 1], [0.85, 0.7, 0.25, 1]))]
    m['trousers'] = mat('World/FigureTrousers', 'Standard', [0.16, 0.17, 0.22, 1], {'_Glossiness': 0.1})
    m['sheen'] = mat('World/WalkerSheen', 'Standard', [0.05, 0.06, 0.08, 0.35], {'_Glossiness': 0.95, '_Mode': 2})
    return m


def _patch(resource, **fields):
    """Adds fields the generic material writer does not know to a material it wrote."""
    path = os.path.join(RESOURCES, resource + '.json')
    with open(path) as f:
        data = json.load(f)
    data['fields'].update(fields)
    write_json(path, data)


def _with_texture(resource, prop, texture):
    _patch(resource, textures={prop: texture})


# ---- objects ---------------------------------------------------------------------------------------

def _find(roots, path):
    names = path.strip('/').split('/')
    level = roots
    found = None
    for name in names:
        found = next((o for o in level if o.get('name') == name), None)
        if found is None:
            raise KeyError('no object %s in the level' % path)
        level = found.get('children', [])
    return found


def _add(roots, path, *components):
    o = _find(roots, path)
    o.setdefault('components', []).extend(components)
    return o


def _part(name, pos, size, material, kind='box', pivot_drop=0.0):
    """A limb on a joint: the joint object turns, the mesh hangs `pivot_drop` metres below it."""
    mesh = [shape(kind, size=size, edgeRadius=min(size) * 0.45, segments=2) if kind == 'roundedBox' else shape(kind, size=size),
            rend(material)]
    if not pivot_drop:
        return obj(name, pos, comps=mesh, layer=LAYER_DETAIL)
    return obj(name, pos, layer=LAYER_DETAIL, children=[obj('Mesh', [0, -pivot_drop, 0], comps=mesh, layer=LAYER_DETAIL)])


def figure(name, pos, yaw, m, i, extra):
    """A person about 1.75 m tall on a joint skeleton FigurePose moves; `extra` adds its driver."""
    skin, coat = m['skin'][i % len(m['skin'])], m['coat'][i % len(m['coat'])]
    body = obj('Body', [0, 1.1, 0], comps=[shape('roundedBox', size=[0.42, 0.6, 0.24], edgeRadius=0.1, segments=2), rend(coat)],
               layer=LAYER_DETAIL, children=[
                   _part('Head', [0, 0.42, 0], [0.22, 0.26, 0.24], skin, 'roundedBox'),
                   _part('ArmL', [-0.28, 0.26, 0], [0.11, 0.6, 0.13], coat, pivot_drop=0.28),
                   _part('ArmR', [0.28, 0.26, 0], [0.11, 0.6, 0.13], coat, pivot_drop=0.28)])
    legs = [_part('LegL', [-0.1, 0.82, 0], [0.15, 0.82, 0.17], m['trousers'], pivot_drop=0.41),
            _part('LegR', [0.1, 0.82, 0], [0.15, 0.82, 0.17], m['trousers'], pivot_drop=0.41)]
    comps = [comp('Animator', parameters=[{'name': 'state', 'type': 1, 'value': 0}, {'name': 'speed', 'type': 2, 'value': 0}]),
             comp('FigurePose', phase=round(i * 0.37, 2)),
             box_collider([0.5, 1.75, 0.4], center=[0, 0.88, 0])] + extra
    return obj(name, [pos[0], pos[1], pos[2]], [0, yaw, 0], comps, [body] + legs, layer=LAYER_DETAIL)


def idle_figures(spots, m):
    g = spots['ground']
    kids = [figure('Idle%d' % i, (x, g, z), yaw, m, i, [comp('RandomIdleAnimationController', duration=round(3.5 + (i % 3) * 0.8, 2), maxStates=4)])
            for i, (x, z, yaw) in enumerate(spots['idle'])]
    return obj('IdleFigures', children=kids)


def walkers(spots, m):
    """Each walk is a path walked to and fro; the walkers' colliders go (they move, a static body must not)."""
    g = spots['ground']
    paths, people = [], []
    for i, points in enumerate(spots['walks']):
        paths.append(obj('Walk%d' % i, comps=[comp('WaypointPath')],
                         children=[obj('P%d' % k, [x, g, z]) for k, (x, z) in enumerate(points)]))
        x, z = points[0]
        who = '%s/Walkers/Walker%d' % (ROOT, i)
        mover = comp('AnimatorSplineMove', path='%s/Walkers/Walk%d' % (ROOT, i), speed=round(1.2 + 0.15 * i, 2), loopType=2,
                     orientToPath=True, lookAhead=0.5, startOffset=round(6.0 * i, 1),
                     onMovementBuilt=[{'target': ROOT, 'component': 'ReflectionManager', 'method': 'ApplyReflection', 'args': [who]}])
        people.append(figure('Walker%d' % i, (x, g, z), 0, m, i + 2, [mover]))
    return obj('Walkers', comps=[comp('ColliderDeletor')], children=paths + people)


def street_screen(spots, m, pictures):
    """A 4 m screen on two posts, cycling adverts, with an amber ticker running under the picture."""
    x, z, yaw = spots['screen']
    g = spots['ground']
    root = '%s/StreetScreen' % ROOT
    posts = [obj('Post%d' % k, [s * 1.7, 1.6, 0], comps=[shape('box', size=[0.18, 3.2, 0.18]), rend(m['frame'])], layer=LAYER_DETAIL)
             for k, s in enumerate((-1, 1))]
    frame = obj('Frame', [0, 4.3, 0], comps=[shape('box', size=[4.3, 2.75, 0.22]), rend(m['frame']), comp('EmitRenderer')],
                layer=LAYER_DETAIL)
    picture = obj('Picture', [0, 4.45, 0.12], [90, 0, 0], comps=[shape('plane', size=[4.0, 0, 2.25]), rend(m['screen'], shadows=False)],
                  layer=LAYER_DETAIL)
    band = obj('Ticker', [0, 3.13, 0.12], [90, 0, 0], comps=[shape('plane', size=[4.0, 0, 0.3]), rend(m['ticker'], shadows=False),
                                                              comp('MovingTexture', scrollSpeed=0.6)], layer=LAYER_DETAIL)
    changer = comp('TVImageChanger', televisors=[{'screen': root + '/Picture'}], sprites=pictures, fadeSeconds=0.6, holdSeconds=4)
    return obj('StreetScreen', [x, g, z], [0, yaw, 0], [changer, box_collider([3.6, 3.2, 0.3], center=[0, 1.6, 0])],
               posts + [frame, picture, band], layer=LAYER_DETAIL)


def kiosk(spots, m):
    """A news kiosk whose sign, lamp and awning light up while the player's car passes it."""
    x, z, yaw = spots['kiosk']
    zx, zz, zw, zd = spots['kioskZone']
    g = spots['ground']
    root = '%s/Kiosk' % ROOT
    body = obj('Booth', [0, 1.1, 0], comps=[shape('box', size=[2.4, 2.2, 1.6]), rend(m['kiosk']), box_collider([2.4, 2.2, 1.6])],
               layer=LAYER_DETAIL)
    awning = obj('Awning', [0, 2.3, 0.95], [12, 0, 0], comps=[shape('box', size=[2.6, 0.08, 0.7]), rend(m['awning'])], layer=LAYER_DETAIL)
    sign = obj('Sign', [0, 2.7, 0.3], comps=[shape('box', size=[2.2, 0.5, 0.12]), rend(m['signDark'], shadows=False)], layer=LAYER_DETAIL)
    lamp = obj('Lamp', [0.9, 2.05, 1.1], comps=[shape('roundedBox', size=[0.22, 0.22, 0.22], edgeRadius=0.1, segments=2),
                                                 rend(m['lamp'], shadows=False)], layer=LAYER_DETAIL)
    lit = obj('Lit', active=False, comps=[
        comp('DynamicMaterial', meshRenderer=root + '/Sign', activeMaterial=m['signLit'], defaultMaterial=m['signDark']),
        comp('DynamicMaterials', dynamicMaterials=[{'material': m['lamp'], 'emissionColor': {'color': [1.8, 1.6, 1.1, 1]}}]),
        comp('DynamicShaderColors', renderer=root + '/Awning', materialIndex=0,
             colors=[{'colorName': '_Color', 'enabled': [0.95, 0.3, 0.22, 1], 'disabled': [0.45, 0.2, 0.18, 1]}])])
    # The zone lies on the road beside the kiosk, in world coordinates (a root of its own).
    zone = obj('KioskZone', [zx, 1.5, zz], comps=[box_collider([zw, 3.0, zd], trigger=True),
                                                   comp('TriggeredObject', triggeredObjects=[root + '/Lit'], tagName='Player')])
    return [obj('Kiosk', [x, g, z], [0, yaw, 0], children=[body, awning, sign, lamp, lit]), zone]


def reflection_prefab(m):
    """The glossy patch a walker's feet leave on the pavement: it mirrors the sky under each walker."""
    write_json(os.path.join(RESOURCES, 'World', 'WalkerSheen.json'), {'objects': [
        obj('WalkerSheen', [0, 0.015, 0], comps=[shape('plane', size=[0.9, 0, 0.9]), rend(m['sheen'], shadows=False, receive=False)],
            layer=LAYER_DETAIL)]})
    return 'prefab:World/WalkerSheen'


def dress_level(roots, spots):
    """Adds the living details to a level's roots (JSON-ready dicts) and returns the roots. Every key
    of `spots` is optional (see TOWN): 'water' (a path, or a list of paths, of water surfaces that
    then move), 'camera' (gets the per-layer view 'distances'), and an "Environment" root holding
    the 'screen', the 'kiosk' with its 'kioskZone', the 'idle' figures, the 'walks' and the
    scatter settings for the 'trees'."""
    m = _materials()
    water = spots.get('water', [])
    for path in [water] if isinstance(water, str) else water:
        for c in _find(roots, path).get('components', []):
            if c['type'] == 'MeshRenderer':
                c['fields']['materials'] = [m['lake']]
        _add(roots, path, comp('WaterScript', speed=0.05, alpha=0.9, waveScale=6))
    if 'camera' in spots:
        _add(roots, spots['camera'], comp('LayerCullDistances', layerDistances=[
            {'name': name, 'mask': layer_mask, 'distance': distance} for name, layer_mask, distance in spots['distances']]))
    comps = [comp('ReflectionManager', sceneReflectionPrefab=reflection_prefab(m))]
    if 'trees' in spots:
        comps.append(comp('ScaleRandomizer', container=spots['trees'], minScale=0.8, maxScale=1.3, saveAspectRatio=True))
    kids = []
    if 'screen' in spots:
        kids.append(street_screen(spots, m, screen_pictures()))
    if 'kiosk' in spots:
        kids += kiosk(spots, m)
    if spots.get('idle'):
        kids.append(idle_figures(spots, m))
    if spots.get('walks'):
        kids.append(walkers(spots, m))
    return roots + [obj('Environment', comps=comps, children=kids)]
