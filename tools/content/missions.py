"""The missions placed in a driving level: freight deliveries, escorts and intruder chases, with
their start points, destinations, markers, arrows and HUD panels.

Not run by itself. Each placing function takes a level's coordinates (metres, world x and z;
headings in degrees, 0 along +z) and returns (world objects, HUD panels): the world objects go
under the level's "Missions" root, which carries the CoroutineHost their dismissals re-arm on, and
the panels into the level's "Canvas". `missions_root(placed)` and `add_panels(roots, placed)` put
them into a level; make_levels.py calls `place_missions` once per level.
"""
import math

from world import LAYER_PLAYER, LAYER_TRAFFIC, box_collider, comp, mask, mat, obj, rend, shape
import level_hud as hud

ROOT = 'Missions'
PLAYER_MASK = mask(LAYER_PLAYER)
CRASH_MASK = mask(LAYER_PLAYER, LAYER_TRAFFIC)  # what a motorcade car may not touch
MARKER_SEEN_FROM = '/WorldCamera'               # the signs turn to the chasing camera

# Marker colours: one per kind of mission on the map and in the world; destinations are green.
COLOURS = {'freight': [1, 0.62, 0.12, 1], 'escort': [0.25, 0.55, 1, 1], 'intruder': [0.95, 0.2, 0.18, 1],
           'destination': [0.25, 0.9, 0.35, 1]}
_MATS = {}


def _material(kind):
    if kind not in _MATS:
        c = COLOURS[kind]
        glow = [round(v * 0.8, 3) for v in c[:3]] + [1]
        _MATS[kind] = mat('World/Mission' + kind.capitalize(), 'Standard', c, {'_Glossiness': 0.2}, glow)
    return _MATS[kind]


def _path(*names):
    return '/' + '/'.join((ROOT,) + names)


def _calls(*calls):
    return list(calls)


def marker(kind, height=9.0):
    """What the player sees from afar: a glowing post, a sign at its top that turns to the camera,
    and a flat pad on the road marking the volume to drive into."""
    m = _material(kind)
    post = obj('Post', [0, height / 2, 0], comps=[shape('cylinder', radius=0.18, height=height, segments=10), rend(m, shadows=False)])
    sign = obj('Sign', [0, height + 1.1, 0], comps=[comp('BillboardObject', lookTransform=MARKER_SEEN_FROM)],
               children=[obj('Board', comps=[shape('roundedBox', size=[3.2, 2.0, 0.2], edgeRadius=0.3, segments=2), rend(m, shadows=False)])])
    pad = obj('Pad', [0, 0.04, 0], comps=[shape('cylinder', radius=3.6, height=0.02, segments=24), rend(m, shadows=False, receive=False)])
    return obj('Marker', children=[post, sign, pad])


def trigger_volume(name, x, z, heading, size, enter=None, exit_=None, kind='freight', map_marker=False, active=True):
    """A trigger the player's car sets off, with its marker (and a dot on the map for a start)."""
    fields = {'mask': PLAYER_MASK}
    if enter:
        fields['enter'] = enter
    if exit_:
        fields['exit'] = exit_
    comps = [box_collider([size[0], 3, size[1]], [0, 1.5, 0], trigger=True), comp('TriggerEvents', **fields)]
    if map_marker:
        comps.append({'type': 'MinimapMarker', 'fields': {'kind': 1, 'color': COLOURS[kind]}})
    o = obj(name, [x, 0, z], [0, heading, 0], comps=comps, children=[marker(kind)])
    if not active:
        o['active'] = False
    return o


def arrow(name, kind, extra=None, pointer=None):
    """The arrow over the player's car; its pointer turns to the mission's current target."""
    m = _material(kind)
    shaft = obj('Shaft', [0, 0, 0.1], comps=[shape('box', size=[0.35, 0.2, 1.6]), rend(m, shadows=False)])
    head = obj('Head', [0, 0, 1.1], [0, 45, 0], comps=[shape('box', size=[0.8, 0.2, 0.8]), rend(m, shadows=False)])
    point = obj('Pointer', comps=pointer or [comp('BillboardObject')], children=[shaft, head])
    return obj(name, comps=[comp('FollowPlayerCar')] + (extra or []), children=[point], active=False)


# ---- HUD panels --------------------------------------------------------------------------------

def _panel(name, size, pos, children, anchor=(0.5, 1), active=False):
    return hud.obj(name, [hud.box(anchor, size, pos), hud.image(hud.PANEL, 16, raycast=False)], children, active)


def _text(name, value, size, pos, box_size, color=hud.WHITE, bold=True):
    return hud.label(value, size, color, bold, name=name, rect=hud.box((0.5, 0.5), box_size, pos))


def running_panel(name, title, kind, extra):
    """The small panel at the top of the screen while a mission runs."""
    colour = COLOURS[kind]
    # Under the HUD's rear-view mirror.
    return _panel(name, (440, 92), (0, -222), [_text('Title', title, 20, (0, 24), (420, 28), colour)] + extra)


def result_panel(name, title, message, buttons, colour, extra=None):
    """A result in the middle of the screen with its buttons: (name, caption, calls, colour), and
    "Replay", which plays the drive back."""
    buttons = list(buttons) + [('BtnReplay', 'Replay', [hud.call(hud.MAIN, 'ReplayRecorder', 'OnBtnReplay')], hud.QUIET)]
    row = []
    bw = 180 if len(buttons) <= 2 else 140
    x0 = -((len(buttons) - 1) * (bw + 20)) / 2
    for i, (bname, caption, calls, c) in enumerate(buttons):
        row.append(hud.obj(bname, [hud.box((0.5, 0), (bw, 64), (x0 + i * (bw + 20), 54)), hud.image(c, 14),
                                   {'type': 'Button', 'fields': {'onClick': calls}}],
                           [hud.label(caption, 22, hud.INK if c == hud.ACCENT else hud.WHITE)]))
    kids = [_text('Title', title, 34, (0, 70), (460, 48), colour), _text('Message', message, 22, (0, 22), (460, 40), bold=False)]
    return _panel(name, (500, 250), (0, 40), kids + (extra or []) + row, anchor=(0.5, 0.5))


# ---- the missions --------------------------------------------------------------------------------

def freight(name, start, end, seconds=60):
    """A delivery from `start` to `end`, each (x, z, heading), against a countdown of `seconds`."""
    me = _path(name)
    ui = hud.CANVAS + '/' + name
    fmc = 'FreightMissionController'
    ok = [hud.call(me, fmc, 'OnMakeMissionInactive')]
    fields = {'missionTime': seconds, 'gameController': hud.MAIN, 'timerText': ui + 'UI/Timer',
              'targetIndicator': me + '/Arrow', 'startTrigger': me + '/Start', 'endTrigger': me + '/End',
              'missionUI': ui + 'UI', 'successUI': ui + 'Success', 'failUI': ui + 'Fail'}
    world = obj(name, comps=[comp(fmc, **fields)], children=[
        trigger_volume('Start', *start, (8, 8), enter=[hud.call(me, fmc, 'OnMissionStart')], kind='freight', map_marker=True),
        trigger_volume('End', *end, (10, 10), enter=[hud.call(me, fmc, 'OnMissionSuccess')], kind='destination', active=False),
        arrow('Arrow', 'freight')])
    panels = [
        running_panel(name + 'UI', 'DELIVER THE FREIGHT', 'freight', [_text('Timer', '1 : 00', 34, (0, -14), (300, 44))]),
        result_panel(name + 'Success', 'Delivered!', 'In time: your tank is full.', [('BtnOk', 'OK', ok, hud.ACCENT)], COLOURS['destination']),
        result_panel(name + 'Fail', 'Too late', 'The freight did not arrive in time.', [('BtnOk', 'OK', ok, hud.ACCENT)], hud.DANGER)]
    return [world], panels


def _car(prefab, name, x, z, heading, extra_comps, children=None):
    o = {'prefab': prefab, 'name': name, 'layer': LAYER_TRAFFIC, 'tag': 'Car', 'position': [round(x, 3), 0.5, round(z, 3)],
         'euler': [0, heading, 0], 'components': extra_comps}
    if children:
        o['children'] = children
    return o


def _route(name, points, y=0.02):
    return obj(name, children=[obj('P%d' % i, [round(x, 3), y, round(z, 3)]) for i, (x, z) in enumerate(points)])


def escort(name, start, cars, route, end, end_size=(12, 26), prefabs=('Cars/Ranger', 'Cars/Breeze')):
    """A motorcade: `cars` are (x, z, heading) from the front one back, driving `route` (points
    (x, z), not a loop) to `end`; the player keeps the place behind the last car. The mission
    starts at `start`, which should lie on that place. The destination's volume (`end_size`, across
    and along its heading) must hold that place once the motorcade has stopped at the route's end."""
    me = _path(name)
    ui = hud.CANVAS + '/' + name
    tmc = 'TupleMissionController'
    ok = [hud.call(me, tmc, 'OnMakeMissionInactive')]
    car_objs = []
    for i, (x, z, h) in enumerate(cars):
        ai = comp('AIDriver', waypointsContainer=me + '/Route', loop=False, maxSpeed=35, waypointPassRadius=12)
        crash = comp('CollisionEvents', mask=CRASH_MASK, enter=[hud.call(me, tmc, 'OnCortageCarCrashed')])
        kids = None
        if i == len(cars) - 1:
            place = obj('Position', [0, 0, -9], comps=[
                box_collider([7, 3, 9], [0, 1, 0], trigger=True),
                comp('TriggerEvents', mask=PLAYER_MASK, enter=[hud.call(me, tmc, 'OnPlayerReturnToCortage')],
                     exit=[hud.call(me, tmc, 'OnPlayerOutOfCortage')])])
            kids = [place]
        car_objs.append(_car(prefabs[i % len(prefabs)], 'Car%d' % i, x, z, h, [ai, crash], kids))
    last = me + '/Car%d/Position' % (len(cars) - 1)
    fields = {'gameController': hud.MAIN, 'distanceGUI': ui + 'UI/Distance', 'distanceText': ui + 'UI/Distance/Value',
              'targetIndicator': me + '/Arrow', 'targetIndicatorGUI': ui + 'UI/Lost', 'outOfCortageText': ui + 'UI/Lost/Countdown',
              'playerPosition': last, 'startTrigger': me + '/Start', 'endTrigger': me + '/End', 'missionUI': ui + 'UI',
              'successUI': ui + 'Success', 'failUI': ui + 'Fail', 'failReasonText': ui + 'Fail/Message',
              'cars': [me + '/Car%d' % i for i in range(len(cars))]}
    in_end = [hud.call(me, tmc, 'SetPlayerInEndTrigger', True)]
    out_end = [hud.call(me, tmc, 'SetPlayerInEndTrigger', False)]
    world = obj(name, comps=[comp(tmc, **fields)], children=[
        trigger_volume('Start', *start, (6, 8), enter=[hud.call(me, tmc, 'OnMissionStart')], kind='escort', map_marker=True),
        trigger_volume('End', *end, end_size, enter=in_end, exit_=out_end, kind='destination', active=False),
        _route('Route', route)] + car_objs + [arrow('Arrow', 'escort')])
    distance = hud.obj('Distance', [hud.box((0.5, 0.5), (420, 40), (0, -16))],
                       [_text('Label', 'Destination', 18, (-90, 0), (200, 30), bold=False), _text('Value', '', 28, (90, 0), (200, 36))], active=False)
    lost = hud.obj('Lost', [hud.box((0.5, 0.5), (420, 40), (0, -16))],
                   [_text('Label', 'Back behind the motorcade!', 18, (-60, 0), (280, 30), hud.DANGER),
                    _text('Countdown', '00 : 15', 28, (140, 0), (140, 36), hud.DANGER)], active=False)
    panels = [
        running_panel(name + 'UI', 'ESCORT THE MOTORCADE', 'escort', [distance, lost]),
        result_panel(name + 'Success', 'Escorted!', 'The motorcade arrived: your tank is full.', [('BtnOk', 'OK', ok, hud.ACCENT)],
                     COLOURS['destination']),
        result_panel(name + 'Fail', 'Mission failed', '', [('BtnOk', 'OK', ok, hud.ACCENT)], hud.DANGER)]
    return [world], panels


def intruder_chase(name, start, car, route, minutes=2, prefab='Cars/Comet'):
    """An intruder car at `car` (x, z, heading) that drives the closed `route` once the chase
    starts at `start`; the player gets a siren for the chase and must hold it stopped nearby."""
    me = _path(name)
    ui = hud.CANVAS + '/' + name
    sim = 'StopIntruderMission'
    ai = comp('AIDriver', waypointsContainer=me + '/Route', loop=True, maxSpeed=45)
    fields = {'availableMinutes': minutes, 'timerText': ui + 'UI/Timer', 'intruder': me + '/Car',
              # a car at rest still trembles on its springs: a walking pace counts as stopped
              'speedTreshold': 2, 'objctivesGUI': ui + 'UI', 'finishGUI': ui + 'End', 'successGUI': ui + 'End/Success',
              'failureGUI': ui + 'End/Failure', 'finalTimeText': ui + 'End/Time', 'progressBar': ui + 'UI/Hold',
              'progress': ui + 'UI/Hold/Track/Fill', 'progressText': ui + 'UI/Hold/Seconds', 'navigator': me + '/Arrow',
              'objectsToActivate': [me + '/Car', me + '/Arrow', ui + 'End'], 'objectToDisable': [me + '/Start']}
    navigator = arrow('Arrow', 'intruder', pointer=[])
    navigator['components'].append(comp('Navigator'))
    restart = [hud.call(me, sim, 'RestartMission')]
    close = [hud.call(me, sim, 'SetMissionActive', False)]
    world = obj(name, comps=[comp(sim, **fields)], children=[
        trigger_volume('Start', *start, (8, 8), enter=[hud.call(me, sim, 'RestartMission')], kind='intruder', map_marker=True),
        _route('Route', route), _car(prefab, 'Car', *car, [ai]), navigator])
    track = hud.obj('Track', [hud.box((0.5, 0.5), (300, 14), (-30, 0)), hud.image([1, 1, 1, 0.2], 7, raycast=False)],
                    [hud.obj('Fill', [hud.box((0, 0), (300, 0), pivot=(0, 0.5), anchor_max=(0, 1)),
                                      hud.image(COLOURS['intruder'], 7, raycast=False)])])
    hold = hud.obj('Hold', [hud.box((0.5, 0), (420, 30), (0, 18))],
                   [track, _text('Seconds', '5', 22, (160, 0), (60, 30))], active=False)
    ends = [_text('Success', 'Intruder stopped!', 34, (0, 70), (460, 48), COLOURS['destination']),
            _text('Failure', 'The intruder got away', 34, (0, 70), (460, 48), hud.DANGER),
            _text('Time', '', 22, (0, 22), (460, 40), bold=False)]
    end = result_panel(name + 'End', '', 'Time left', [('BtnRestart', 'Again', restart, hud.ACCENT), ('BtnClose', 'Close', close, hud.QUIET)],
                       hud.WHITE, ends)
    end['children'] = [c for c in end['children'] if c['name'] not in ('Title', 'Message')]
    panels = [running_panel(name + 'UI', 'STOP THE INTRUDER', 'intruder', [_text('Timer', '120.00', 30, (0, -4), (300, 40)), hold]), end]
    return [world], panels


# ---- into a level --------------------------------------------------------------------------------

def place_missions(roots, placed):
    """Puts the missions `placed` (a list of what the functions above return) into a level's
    `roots`: its "Missions" root becomes the host of their world objects (or is added), and the
    panels go last into its "Canvas", above the driving HUD."""
    world, panels = [], []
    for w, p in placed:
        world += w
        panels += p
    host = obj(ROOT, comps=[comp('CoroutineHost')], children=world)
    for i, r in enumerate(roots):
        if r.get('name') == ROOT:
            roots[i] = host
            break
    else:
        roots.append(host)
    for r in roots:
        if r.get('name') == 'Canvas':
            # the arrow keys steer: the panels' buttons are pressed, never walked to
            r.setdefault('children', []).extend(hud.leave_keys_to_the_car(p) for p in panels)
    return roots


def heading_of(a, b):
    """The heading (degrees, 0 along +z) from point a to point b, each (x, z)."""
    return round(math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360, 3)
