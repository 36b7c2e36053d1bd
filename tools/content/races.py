"""Checkpoint races placed in a driving level: race_roots() gives the root "Races" from a level's race layouts."""
# Not run by itself. make_levels.py calls add_races(session_roots, layouts) once per level with
# that level's own layouts (in the level's own coordinates): it adds the race owner to "Main", the
# race HUD to "Canvas" and returns the "Races" root to put in the scene.
#
# A layout is a dict: name (the race's name, also the best time's key), laps, start (x, z, heading:
# where a race begins, on the road's centre line; the car stands `lane` metres to its right, 2 by
# default), and gates, a list of (x, z, heading) in driving order whose last one is the finish
# line. Each gate spans a road 8 m wide kerb to kerb, so it is
# placed on a road's centre line facing along it.
#
# Scene shape (the race owner, RaceSession on the level's "Main", is set up by main_fields()):
#   Races/Entries/<i>       RaceInfo on a trigger at the start, with a map marker
#   Races/Layouts/<i>/Checkpoints/Gate<k>   the gates; only the first is live at a race's start
#   Races/Selector          CpController over the layouts (its own children are none)
#   Races/NextGate          the arrow that hovers over the gate to drive through next

import level_hud as hud
from world import LAYER_DEFAULT, box_collider, comp, mat, obj, rend, shape

ROOT = '/Races'
RACE_COLOUR = [0.95, 0.3, 0.55, 1]  # the races' dots on the map

_MATS = {}


def _materials():
    if not _MATS:
        _MATS['gate'] = mat('World/RaceGate', 'Standard', [1, 0.45, 0.1, 1], {'_Glossiness': 0.3}, [0.5, 0.18, 0.02, 1])
        _MATS['finish'] = mat('World/RaceFinish', 'Standard', [0.95, 0.95, 0.95, 1], {'_Glossiness': 0.3}, [0.35, 0.35, 0.35, 1])
        _MATS['post'] = mat('World/RacePost', 'Standard', [0.15, 0.15, 0.17, 1], {'_Glossiness': 0.4})
        _MATS['arrow'] = mat('World/RaceArrow', 'Standard', [1, 0.85, 0.2, 1], {'_Glossiness': 0.2}, [0.8, 0.6, 0.1, 1])
        _MATS['entry'] = mat('World/RaceEntry', 'Standard', [0.95, 0.3, 0.55, 1], {'_Glossiness': 0.2}, [0.4, 0.1, 0.2, 1])
    return _MATS


def _r(v):
    return round(v, 3)


def gate(index, x, z, heading, finish=False):
    """One gate: two posts, a banner across the road and the trigger between them; inactive until armed."""
    m = _materials()
    banner = m['finish'] if finish else m['gate']
    kids = [obj('PostL', [-5.2, 2.2, 0], comps=[shape('cylinder', radius=0.22, height=4.4, segments=10), rend(m['post'])]),
            obj('PostR', [5.2, 2.2, 0], comps=[shape('cylinder', radius=0.22, height=4.4, segments=10), rend(m['post'])]),
            obj('Banner', [0, 4.2, 0], comps=[shape('box', size=[10.8, 0.7, 0.2]), rend(banner, shadows=False)])]
    return obj('Gate%d' % index, [_r(x), 0, _r(z)], [0, heading, 0],
               [box_collider([10, 4, 1.6], center=[0, 2, 0], trigger=True), comp('Checkpoint')], kids,
               **({} if index == 0 else {'active': False}))


def layout_object(index, layout):
    gates = layout['gates']
    path = '%s/Layouts/%d/Checkpoints' % (ROOT, index)
    children = [gate(k, x, z, h, finish=k == len(gates) - 1) for k, (x, z, h) in enumerate(gates)]
    cps = obj('Checkpoints', comps=[comp('Checkpoints', checkpoints=['%s/Gate%d' % (path, k) for k in range(len(gates))])],
              children=children)
    return obj(str(index), children=[cps], active=False)


def entry_object(index, layout):
    """The race's entry point at its start: a trigger the car drives into, a pad on the road and a dot on the map."""
    x, z, heading = layout['start']
    m = _materials()
    # The start line across the road, a little ahead of where the car stands.
    pad = obj('StartLine', [0, 0.03, 1.6], comps=[shape('box', size=[8, 0.02, 0.6]), rend(m['entry'], shadows=False)])
    # The car starts in the right-hand lane: lane metres right of the road's centre line.
    start = obj('Start', [layout.get('lane', 2.0), 0, 0])
    return obj(str(index), [_r(x), 0, _r(z)], [0, heading, 0],
               [box_collider([8, 3, 5], center=[0, 1.5, 0], trigger=True),
                comp('RaceInfo', raceName=layout['name'], laps=layout['laps'], spawnPoint='%s/Entries/%d/Start' % (ROOT, index),
                     loadingScene=layout.get('scene', 0)),
                {'type': 'MinimapMarker', 'fields': {'kind': 2, 'color': RACE_COLOUR}}],
               [pad, start], layer=LAYER_DEFAULT)


def next_gate_arrow():
    """A chevron pointing down, hovering over the next gate."""
    m = _materials()
    arms = [obj('Arm%d' % i, [s * 0.9, 0.9, 0], [0, 0, -s * 45], [shape('box', size=[0.8, 3, 0.8]), rend(m['arrow'], shadows=False)])
            for i, s in enumerate((-1, 1))]
    return obj('NextGate', children=arms, active=False)


def race_roots(layouts):
    """The root "Races" of a level with these layouts (see the top of this file), as a list of one JSON-ready dict."""
    if not layouts:
        return []
    entries = obj('Entries', children=[entry_object(i, l) for i, l in enumerate(layouts)])
    layout_objs = obj('Layouts', children=[layout_object(i, l) for i, l in enumerate(layouts)])
    selector = obj('Selector', comps=[comp('CpController', levels=['%s/Layouts/%d' % (ROOT, i) for i in range(len(layouts))])])
    return [obj('Races', children=[entries, layout_objs, selector, next_gate_arrow()])]


def main_fields(layouts, canvas='/Canvas'):
    """The RaceSession component for the level's "Main": the races, their layouts and the HUD of race_hud()."""
    p = canvas + '/RaceHud'
    r = canvas + '/RaceResult/Box'
    return {'type': 'RaceSession', 'fields': {
        'selector': ROOT + '/Selector', 'races': ['%s/Entries/%d' % (ROOT, i) for i in range(len(layouts))],
        'raceUI': p, 'raceInfoHolder': p, 'lapText': p + '/Lap', 'timeText': p + '/Time', 'gateText': p + '/Gate',
        'resultUI': canvas + '/RaceResult', 'resultTimeText': r + '/Time', 'bestTimeText': r + '/Best',
        'gateMarker': ROOT + '/NextGate'}}


def race_hud():
    """The canvas children of a level with races: the panel shown while a race runs ("RaceHud": the
    race's name, lap, gate and time) and the result panel ("RaceResult": time, best time, restart,
    leave), both hidden until a race needs them."""
    main = hud.MAIN
    rs = 'RaceSession'
    # Top left beside the pause and reset buttons, clear of the road ahead where the next gate shows.
    panel = hud.obj('RaceHud', [hud.box((0, 1), (300, 120), (262, -150)), hud.image(hud.PAD, 18, raycast=False),
                                {'type': 'RaceInfoHolder', 'fields': {'raceNameText': hud.CANVAS + '/RaceHud/Name'}}],
                    [hud.label('Race', 22, hud.ACCENT, name='Name', rect=hud.box((0.5, 1), (280, 30), (0, -20))),
                     hud.label('0:00.00', 36, name='Time', rect=hud.box((0.5, 1), (280, 44), (0, -58))),
                     hud.label('Lap 1/1', 22, name='Lap', rect=hud.box((0, 0), (130, 32), (72, 22))),
                     hud.label('Gate 1/1', 22, name='Gate', rect=hud.box((1, 0), (130, 32), (-72, 22)))], active=False)
    buttons = [hud.obj('BtnRestart', [hud.box((0.5, 0), (150, 72), (-170, 62)), hud.image(hud.ACCENT, 14),
                                      {'type': 'Button', 'fields': {'onClick': [hud.call(main, rs, 'OnBtnRaceRestart')], 'selectOnShow': True}}],
                       [hud.label('Restart', 24, hud.INK)]),
               hud.replay_button(62, size=(150, 72), anchor=(0.5, 0)),
               hud.obj('BtnLeave', [hud.box((0.5, 0), (150, 72), (170, 62)), hud.image(hud.QUIET, 14),
                                    {'type': 'Button', 'fields': {'onClick': [hud.call(main, rs, 'OnBtnRaceLeave')]}}],
                       [hud.label('Leave', 24)])]
    box = hud.obj('Box', [hud.box((0.5, 0.5), (520, 320)), hud.image(hud.PANEL, 22)],
                  [hud.label('Finished', 34, hud.ACCENT, name='Title', rect=hud.box((0.5, 1), (480, 50), (0, -46))),
                   hud.label('Time 0:00.00', 30, name='Time', rect=hud.box((0.5, 1), (480, 44), (0, -104))),
                   hud.label('', 22, hud.WHITE, False, name='Best', rect=hud.box((0.5, 1), (480, 36), (0, -148)))] + buttons)
    # A dialog of the canvas's stack: the back key leaves, as the Leave button does.
    result = hud.obj('RaceResult', [hud.fill(), hud.image(hud.SHADE), {'type': 'CanvasGroup'},
                                    {'type': 'StackedDialog', 'fields': {'backButton': hud.CANVAS + '/RaceResult/Box/BtnLeave'}}],
                     [box], active=False)
    return [panel, result]


def add_races(session_roots, layouts):
    """Gives a level's "Main" and "Canvas" (from level_hud.session_roots) their race owner and race
    HUD, and returns the level's "Races" roots; nothing changes for a level without layouts."""
    if not layouts:
        return []
    main, canvas = session_roots
    main['components'].append(main_fields(layouts))
    canvas['children'] += race_hud()
    return race_roots(layouts)
